/*
 * Forks a child that waits on a one-byte go pipe before exec, so that the launcher can make its
 * FIFO channels under the child's pid and open their reading ends first. SpawnFlashChild makes an
 * events pipe and the go pipe, then forks. In the child, BecomeProgram resets signals and the
 * mask, blocks on the go byte, wires the standard streams and descriptor 3, and calls execve. The
 * parent keeps only the events reading end and the go writing end, and closing the go end without
 * a byte makes the child exit with kCouldNotRunStatus.
 */
#include "line/children/child_spawn.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "line/attempts/attempt_ending.h"
#include "line/system/error_reason.h"

namespace {

constexpr char kCannotRun[] = "orvaneflash-line: the program could not be run\n";

// The pointers point into texts, so texts must outlive the result; the trailing null is the
// terminator execve needs.
std::vector<char*> CStrings(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Between fork and exec only async-signal-safe calls.
[[noreturn]] void BecomeProgram(char* const* argv, char* const* envp, const sigset_t& mask,
                                pid_t launcher, int go, int events, int stderrFd) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // PR_SET_PDEATHSIG only covers a parent that dies after it was set; comparing the parent pid
    // afterwards covers a death before it.
    if (getppid() != launcher) _exit(kCouldNotRunStatus);  // the launcher died meanwhile
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGWINCH}) {
        sigaction(signal, &standard, nullptr);
    }
    // A forked child inherits the launcher's mask, so the requested one is put in place here.
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    char ready = 0;
    ssize_t n = 0;
    do {
        n = read(go, &ready, 1);
    } while (n < 0 && errno == EINTR);
    // Zero bytes means the parent closed the go pipe without writing, because its channels were
    // not made.
    if (n != 1) _exit(kCouldNotRunStatus);  // its channels could not be made
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);  // until it takes its channels
    dup2(null, STDOUT_FILENO);
    if (stderrFd >= 0) dup2(stderrFd, STDERR_FILENO);
    // dup2 of descriptor 3 onto itself would leave its close-on-exec flag set, so the flag is
    // cleared directly instead.
    if (events == kEventsFd) {
        fcntl(kEventsFd, F_SETFD, 0);
    } else {
        dup2(events, kEventsFd);
    }
    // Every descriptor above 3 is closed, so the program keeps only its standard streams and its
    // events pipe.
    close_range(kEventsFd + 1, ~0U, 0);
    execve(argv[0], argv, envp);
    (void)!write(STDERR_FILENO, kCannotRun, sizeof kCannotRun - 1);
    _exit(kCouldNotRunStatus);
}

int OpenReadEnd(const std::string& path) {
    return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
}

}  // namespace

std::string SpawnFlashChild(const SpawnRequest& request, const CFifoDirectory& fifos,
                            SpawnedChild* child) {
    // Copied because CStrings needs writable strings, and the arrays are built before fork for the
    // child to use.
    std::vector<std::string> argvTexts = request.argv;
    std::vector<std::string> envTexts = request.env;
    const std::vector<char*> argv = CStrings(argvTexts);
    const std::vector<char*> envp = CStrings(envTexts);
    int events[2];
    int go[2];
    if (pipe2(events, O_CLOEXEC) != 0)
        return std::string("cannot make a pipe: ") + ErrorReason(errno);
    if (pipe2(go, O_CLOEXEC) != 0) {
        std::string error = std::string("cannot make a pipe: ") + ErrorReason(errno);
        close(events[0]);
        close(events[1]);
        return error;
    }
    const pid_t launcher = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        BecomeProgram(argv.data(), envp.data(), request.signalMask, launcher, go[0], events[1],
                      request.stderrFd);
    }
    // The parent drops the child's ends, so the events pipe reads end-of-file once the child's
    // copies close.
    close(events[1]);
    close(go[0]);
    if (pid < 0) {
        std::string error = std::string("cannot start a process: ") + ErrorReason(errno);
        close(events[0]);
        close(go[1]);
        return error;
    }
    // Set here too, so that a signal to the group cannot come before the child set it.
    setpgid(pid, pid);
    child->pid = pid;
    child->events = events[0];
    // Non-blocking because the reader loops until read fails with EAGAIN.
    fcntl(child->events, F_SETFL, O_NONBLOCK);
    std::string error = fifos.MakeChannels(pid, &child->channels);
    if (error.empty()) {
        // O_NONBLOCK lets open on a FIFO return without waiting for a writer to appear.
        child->logOut = OpenReadEnd(child->channels.out);
        child->logErr = OpenReadEnd(child->channels.err);
        if (child->logOut < 0 || child->logErr < 0) {
            error = "cannot open the log channels in " + fifos.Path() + ": " + ErrorReason(errno);
        }
    }
    if (error.empty()) {
        const char ready = 1;
        if (write(go[1], &ready, 1) != 1) error = "the child did not wait for its channels";
    }
    close(go[1]);  // without the byte, the child ends instead of running the program
    return error;
}
