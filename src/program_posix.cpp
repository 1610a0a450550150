// The program on POSIX systems: the front end chosen at start, and 8 bits of exit status.
#include <cstdio>
#include <cstdlib>

#include "app/exit_code.h"
#include "app/flash_utility_app.h"
#include "app/search_notice.h"
#include "program_system.h"
#include "ui/front_end_choice.h"
#include "ui/terminal/terminal_front_end.h"
#include "ui/terminal/unattended_front_end.h"
#ifdef ORVANE_WITH_QT
#include "ui/qt/qt_front_end.h"
#endif

void RunSystemFrontEnd(CFlashUtilityApp& app) {
#ifdef ORVANE_WITH_QT
    const FrontEndChoice choice = ChooseFrontEnd(std::getenv("ORVANE_UI"), true, QtWindowCanOpen);
#else
    const FrontEndChoice choice = ChooseFrontEnd(std::getenv("ORVANE_UI"), false, {});
#endif
    if (!choice.problem.empty()) {
        std::fprintf(stderr, "%s: %s\n", app.AppName().c_str(), choice.problem.c_str());
        std::fflush(stderr);
    }
    // Said in every front end: the port given is not used, and how to keep it.
    std::fputs(SearchDiscardsPortNotice(app).c_str(), stderr);
    std::fflush(stderr);
    switch (choice.frontEnd) {
        case FrontEnd::Window:
#ifdef ORVANE_WITH_QT
            return RunQtFrontEnd(app, app.CommandLine().GetPort(), app.StopSignals(),
                                 [&app] { app.ReadSettings(); });
#endif
        case FrontEnd::Terminal:
            return RunTerminalFrontEnd(app, app.CommandLine().GetPort(), app.StopSignals());
        case FrontEnd::None:
            return RunUnattendedFrontEnd(app, app.CommandLine().GetPort(), app.StopSignals());
        case FrontEnd::WindowUnavailable:
            app.SetExitCode(EXIT_NO_TERMINAL, 0);
            return;
    }
}

int ProcessExitStatus(int32_t exitCode) {
    // The full code is in the log's exit line.
    return EightBitExitStatus(exitCode);
}
