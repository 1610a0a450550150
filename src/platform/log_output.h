#pragma once

#include <string_view>

// Writes log text to standard output at once, in one piece where it is short. A reader that
// takes nothing for a while (a full pipe) costs the text, never the run: after one such stall
// later text is written only where there is room at once.
void WriteLogOutput(std::string_view text);
