#include "ui/qt/qt_front_end.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/flash_utility_app.h"
#include "ui/qt/qt_program_art.h"
#include "ui/qt/qt_session.h"
#include "ui/qt/ui_stall_probe.h"

namespace {

constexpr int kTrialStartTimeoutMs = 10000;
constexpr char kStarted = 'y';

bool Named(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// In the child: start Qt with standard error silenced, report, and leave at once.
[[noreturn]] void TrialStart(int reportFd) {
    const rlimit noCore{0, 0};  // a failed start aborts; it leaves no core file behind
    setrlimit(RLIMIT_CORE, &noCore);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDERR_FILENO);
    int argc = 1;
    char name[] = "orvaneflash";
    char* argv[] = {name, nullptr};
    const QGuiApplication trial(argc, argv);
    [[maybe_unused]] const ssize_t written = write(reportFd, &kStarted, 1);
    _exit(0);
}

}  // namespace

bool QtWindowCanOpen() {
    if (!Named("DISPLAY") && !Named("WAYLAND_DISPLAY") && !Named("QT_QPA_PLATFORM")) return false;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return false;
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        TrialStart(report[1]);
    }
    close(report[1]);
    char answer = 0;
    if (child > 0) {
        pollfd readable{report[0], POLLIN, 0};
        if (poll(&readable, 1, kTrialStartTimeoutMs) > 0) {
            [[maybe_unused]] const ssize_t got = read(report[0], &answer, 1);
        }
        kill(child, SIGKILL);  // already gone when it started; stuck when it did not answer
        waitpid(child, nullptr, 0);
    }
    close(report[0]);
    return answer == kStarted;
}

void RunQtFrontEnd(CFlashUtilityApp& app) {
    int argc = 1;
    std::string name = app.AppName();
    char* argv[] = {name.data(), nullptr};
    // Qt takes the user's locale for the whole process; the engine keeps the one it had.
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    QApplication application(argc, argv);
    std::setlocale(LC_ALL, locale.c_str());
    // Windows open and close one after another; none of them ends the program by itself.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(ProgramIcon());

    const std::unique_ptr<CUiStallProbe> probe = CUiStallProbe::FromEnvironment();
    RunQtSession(app, app.CommandLine().GetPort(), app.StopSignals());
}
