// OrvaneFlash: reprograms the flash of a Tarnwick device over a serial line.
#include "app/exit_code.h"
#include "app/flash_utility_app.h"
#include "app/person_command_line.h"
#ifdef _WIN32
#include "ui/win32/win32_front_end.h"
#else
#include "chosen_front_end.h"
#endif

int main(int argc, char** argv) {
    const CPersonCommandLine person(argc, argv);  // help, version, port list, warnings
    if (const std::optional<int> status = person.Answer()) return *status;

    CFlashUtilityApp app;
    // The port choice and the main window.
#ifdef _WIN32
    app.SetMainWindowRunner(RunWin32FrontEnd);
#else
    app.SetMainWindowRunner(RunChosenFrontEnd);
#endif

    app.InitInstance(person.Argc(),
                     person.Argv());  // command line, log, instance lock, settings, main window
    const int32_t exitCode = app.ExitInstance();  // exit lines and the pause with "stdout"

#ifdef _WIN32
    return exitCode;  // the system keeps the whole value
#else
    // This system keeps 8 bits of the status; the full code is in the log's exit line.
    return EightBitExitStatus(exitCode);
#endif
}
