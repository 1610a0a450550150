#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "platform/child_trial.h"

namespace {

constexpr char kSucceeded = 'y';

// In the child: the trial runs with standard error silenced; success is reported at once.
[[noreturn]] void RunTrial(const std::function<void(const TrialSucceeded&)>& trial, int reportFd) {
    const rlimit noCore{0, 0};  // a failed trial aborts; it leaves no core file behind
    setrlimit(RLIMIT_CORE, &noCore);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDERR_FILENO);
    trial([reportFd] {
        [[maybe_unused]] const ssize_t written = write(reportFd, &kSucceeded, 1);
        _exit(0);
    });
    _exit(1);
}

}  // namespace

bool SucceedsInChildProcess(const std::function<void(const TrialSucceeded& succeeded)>& trial,
                            int timeoutMs) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return false;
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        RunTrial(trial, report[1]);
    }
    close(report[1]);
    char answer = 0;
    if (child > 0) {
        pollfd readable{report[0], POLLIN, 0};
        if (poll(&readable, 1, timeoutMs) > 0) {
            [[maybe_unused]] const ssize_t got = read(report[0], &answer, 1);
        }
        kill(child, SIGKILL);  // already gone when it got through; stuck when it did not answer
        waitpid(child, nullptr, 0);
    }
    close(report[0]);
    return answer == kSucceeded;
}
