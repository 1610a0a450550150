// The program on Windows: the native dialogs, and an exit status the system keeps whole.
#include "program_system.h"
#include "ui/win32/win32_front_end.h"

void RunSystemFrontEnd(CFlashUtilityApp& app) { RunWin32FrontEnd(app); }

int ProcessExitStatus(int32_t exitCode) { return exitCode; }
