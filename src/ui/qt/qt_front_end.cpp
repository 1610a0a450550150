/*
 * Checks that a window can open: a display variable must be set, and a QGuiApplication must start
 * in a child process. If so, the front end creates the process's QApplication, keeps the C locale
 * unchanged, and hands over to RunQtSession.
 */
#include "ui/qt/qt_front_end.h"

#include <QApplication>
#include <QGuiApplication>
#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>

#include "flash/flash_app.h"
#include "platform/child_trial.h"
#include "ui/qt/qt_program_art.h"
#include "ui/qt/qt_session.h"
#include "ui/qt/ui_stall_probe.h"

namespace {

constexpr int kTrialStartTimeoutMs = 10000;

bool Named(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

}  // namespace

bool QtWindowCanOpen() {
    // With none of the three variables set, no child process is started at all.
    if (!Named("DISPLAY") && !Named("WAYLAND_DISPLAY") && !Named("QT_QPA_PLATFORM")) return false;
    return SucceedsInChildProcess(
        [](const TrialSucceeded& succeeded) {
            int argc = 1;
            char name[] = "orvaneflash";
            char* argv[] = {name, nullptr};
            const QGuiApplication trial(argc, argv);
            succeeded();
        },
        kTrialStartTimeoutMs);
}

void RunQtFrontEnd(IFlashApp& app, const std::string& commandLinePort, CStopSignals& stopSignals,
                   const std::function<void()>& readSettingsAgain) {
    int argc = 1;
    std::string name = app.Settings().AppName();
    // Qt keeps argc and argv for the application's whole life, so name stays alive in this scope
    // until after the session ends.
    char* argv[] = {name.data(), nullptr};
    // Qt takes the user's locale for the whole process; the engine keeps the one it had.
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    QApplication application(argc, argv);
    std::setlocale(LC_ALL, locale.c_str());
    // Windows open and close one after another; none of them ends the program by itself.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(ProgramIcon());

    // The probe lives across the whole session and is destroyed after RunQtSession returns.
    const std::unique_ptr<CUiStallProbe> probe = CUiStallProbe::FromEnvironment();
    RunQtSession(app, commandLinePort, stopSignals, readSettingsAgain);
}
