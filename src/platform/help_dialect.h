#pragma once
// How the help text speaks of this system: its port names, how a shell shows the exit code,
// and whether the code arrives whole.

enum class HelpDialect { Posix, Windows };

HelpDialect SystemHelpDialect();
