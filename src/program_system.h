#pragma once
// What the program does differently on each system, one file per system chosen by the build:
// program_posix.cpp and program_win32.cpp.

#include <cstdint>
#include <string>

class CFlashUtilityApp;

// The port choice and the main window, in this system's front end. On POSIX systems the one
// ORVANE_UI asks for ("window", "terminal" or "none"); without it, a window where one can be
// opened, else the terminal.
void RunSystemFrontEnd(CFlashUtilityApp& app);

// The status the process ends with for the program's exit code: as much of it as the system
// keeps.
int ProcessExitStatus(int32_t exitCode);

// The front end as the event stream's program start names it: "window", "terminal", "none",
// or on POSIX systems "auto" when none was asked for (a window where one can be opened).
std::string SystemFrontEndName();
