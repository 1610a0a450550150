// The program on Windows: the native dialogs, and an exit status the system keeps whole.
#include "app/flash_utility_app.h"
#include "program_system.h"
#include "ui/win32/win32_front_end.h"

void RunSystemFrontEnd(CFlashUtilityApp& app) {
    RunWin32FrontEnd(app, app.CommandLine().GetPort(), app.StopSignals());
}

int ProcessExitStatus(int32_t exitCode) { return exitCode; }

std::string SystemFrontEndName() { return "window"; }
