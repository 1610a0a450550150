// OrvaneFlash: reprograms the flash of a Tarnwick device over a serial line.
#include "app/event_stream_option.h"
#include "app/flash_utility_app.h"
#include "app/person_command_line.h"
#include "platform/path_text.h"
#include "program_system.h"

int main(int argc, char** argv) {
    // As UTF-8 text on every system, so that a folder or file name keeps all its letters.
    const std::vector<std::string> arguments = ProgramArguments(argc, argv);
    std::vector<const char*> texts;
    texts.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) texts.push_back(argument.c_str());
    texts.push_back(nullptr);
    const CPersonCommandLine person(static_cast<int>(arguments.size()), texts.data());
    if (const std::optional<int> status = person.Answer()) return *status;

    CFlashUtilityApp app;
    // Opened before the port or the lock is touched: a value it cannot use ends the program.
    if (const std::optional<int> status =
            AttachEventStream(person, app, SystemFrontEndName(), ProcessExitStatus)) {
        return *status;
    }
    app.SetMainWindowRunner(RunSystemFrontEnd);  // the port choice and the main window
    // Command line, log, instance lock, settings, main window.
    app.InitInstance(person.Argc(), person.Argv());
    const int32_t exitCode = app.ExitInstance();  // exit lines and the pause with "stdout"
    app.TellProgramEnd(exitCode);
    return ProcessExitStatus(exitCode);
}
