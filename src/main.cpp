// OrvaneFlash: reprograms the flash of a Tarnwick device over a serial line.
#include "app/flash_utility_app.h"
#include "app/person_command_line.h"
#include "program_system.h"

int main(int argc, char** argv) {
    const CPersonCommandLine person(argc, argv);  // help, version, port list, warnings
    if (const std::optional<int> status = person.Answer()) return *status;

    CFlashUtilityApp app;
    app.SetMainWindowRunner(RunSystemFrontEnd);  // the port choice and the main window
    // Command line, log, instance lock, settings, main window.
    app.InitInstance(person.Argc(), person.Argv());
    const int32_t exitCode = app.ExitInstance();  // exit lines and the pause with "stdout"
    return ProcessExitStatus(exitCode);
}
