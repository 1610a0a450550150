/*
 * Runs a program as a forked child whose standard output and error arrive on non-blocking pipes,
 * while a start pipe holds the child back until the parent has made its log FIFOs and called
 * beforeStart. Start prepares descriptors and environment; Collect drains every open pipe and FIFO
 * into m_result, and ReadUntil, ReadFirstLine and Wait call it in loops of short polls. Running
 * reaps the child with wait4, recording its resource usage and run time. Wait kills the child at
 * its deadline, reads on until both pipes reach end of file, then turns the wait status into an
 * exit code and closes everything; the destructor kills and reaps a child that was never reaped.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace {

// How long ReadUntil and Wait let each poll wait for output before checking their deadline and the
// child again.
constexpr int kCollectPollMs = 20;
constexpr int kExitPollMs = 2;  // no pipe to wake on: look for the exit this often

// A monotonic clock, so deadlines and run times do not jump when the wall clock is set.
double NowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The pointers point into texts, which must stay alive and unresized while they are used; the
// trailing null ends the array as execve requires.
std::vector<char*> CStrings(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Starts from this process's environment, drops ORVANE_DEBUG and every entry whose name an extra
// entry sets, then appends the extras, so an extra wins over an inherited value of the same name.
std::vector<std::string> Environment(const ChildLaunch& launch) {
    std::vector<std::string> extra = launch.extraEnv;
    if (!launch.logFifoDir.empty()) extra.push_back("TMPDIR=" + launch.logFifoDir);
    // A desktop's display must not change what a run shows: the terminal front end unless
    // the launch asks for another.
    const bool frontEndAsked = std::any_of(extra.begin(), extra.end(), [](const std::string& e) {
        return e.starts_with("ORVANE_UI=");
    });
    if (!frontEndAsked) extra.push_back("ORVANE_UI=terminal");
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const bool replaced = std::any_of(extra.begin(), extra.end(), [&](const std::string& e) {
            // Compares the names including their '=', so "PATH=/x" replaces "PATH=..." but not
            // "PATHS=...".
            return text.compare(0, e.find('=') + 1, e, 0, e.find('=') + 1) == 0;
        });
        if (!replaced && !text.starts_with("ORVANE_DEBUG=")) env.push_back(text);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Appends what is waiting on fd; false once the writer has closed it.
bool Drain(int fd, std::string* to) {
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            to->append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // On a non-blocking descriptor the loop ends with EAGAIN once nothing is waiting, giving
        // true because more may come; 0 (end of file) or any other error gives false.
        return n < 0 && errno == EAGAIN;
    }
}

// Setting -1 after closing makes a second call harmless, and -1 is what Collect and Wait test for
// an ended stream.
void CloseFd(int* fd) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
}

// Between fork and exec only async-signal-safe calls: the parent may run other threads.
[[noreturn]] void ExecChild(const ChildLaunch& launch, const char* program, char* const* argv,
                            char* const* envp, int out, int err, int go) {
    // If /dev/null cannot be opened the child keeps the parent's standard input.
    const int in = launch.stdinFd >= 0 ? launch.stdinFd : ::open("/dev/null", O_RDONLY);
    // dup2's copy does not carry FD_CLOEXEC, so the standard descriptors survive execve while the
    // O_CLOEXEC pipe ends themselves close.
    if (in >= 0) ::dup2(in, STDIN_FILENO);
    ::dup2(launch.stdoutFd >= 0 ? launch.stdoutFd : out, STDOUT_FILENO);
    // Standard error goes to the given descriptor, else to /dev/null when asked, else to the error
    // pipe.
    const int errTo = launch.stderrFd >= 0  ? launch.stderrFd
                      : launch.stderrToNull ? ::open("/dev/null", O_WRONLY)
                                            : err;
    if (errTo >= 0) ::dup2(errTo, STDERR_FILENO);
    char ready = 0;
    // Blocks until the parent sends its start byte; if the parent closes the pipe without writing,
    // read returns 0 and the child exits with 126 before running the program.
    if (::read(go, &ready, 1) != 1) _exit(126);
    // A working directory that cannot be entered also ends in 126, so the program does not run in
    // the wrong place.
    if (!launch.workingDir.empty() && ::chdir(launch.workingDir.c_str()) != 0) _exit(126);
    ::execve(program, argv, envp);
    // Reached only when execve fails, so 127 tells an unrunnable program apart from the 126 of a
    // failed start.
    _exit(127);
}

}  // namespace

// A started child not yet reaped is killed and reaped here, so neither the process nor a zombie
// outlives the object.
CChildProcess::~CChildProcess() {
    if (m_pid > 0 && !m_reaped) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    CloseAll();
}

void CChildProcess::CloseAll() {
    for (int* fd : {&m_out, &m_err, &m_logOut, &m_logErr}) CloseFd(fd);
    // The FIFO files Start made are unlinked; clearing the list keeps a second call from unlinking
    // them again.
    for (const std::string& fifo : m_fifos) ::unlink(fifo.c_str());
    m_fifos.clear();
}

std::string CChildProcess::Start(const ChildLaunch& launch) {
    if (launch.argv.empty()) return "no program";
    // Copies, because CStrings needs modifiable strings; these and the pointer arrays live until
    // Start returns, so the forked child's execve reads valid memory.
    std::vector<std::string> argvTexts = launch.argv;
    std::vector<std::string> envTexts = Environment(launch);
    const std::vector<char*> argv = CStrings(argvTexts);
    const std::vector<char*> envp = CStrings(envTexts);
    const std::string& program = launch.program.empty() ? launch.argv[0] : launch.program;

    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    int go[2] = {-1, -1};
    // A pipe is made only for a stream the child gets no other descriptor for, and the go pipe is
    // always made; evaluation stops at the first failing pipe2.
    const bool piped =
        (launch.stdoutFd >= 0 || ::pipe2(out, O_CLOEXEC) == 0) &&
        (launch.stderrToNull || launch.stderrFd >= 0 || ::pipe2(err, O_CLOEXEC) == 0) &&
        ::pipe2(go, O_CLOEXEC) == 0;
    if (piped) m_pid = ::fork();
    if (!piped || m_pid < 0) {
        // The message is built before the descriptors are closed, while errno still belongs to the
        // failed call.
        const std::string error = std::string(piped ? "fork: " : "pipe: ") + std::strerror(errno);
        for (int* fd : {&out[0], &out[1], &err[0], &err[1], &go[0], &go[1]}) CloseFd(fd);
        return error;
    }
    // ExecChild does not return, so only the parent goes on below.
    if (m_pid == 0)
        ExecChild(launch, program.c_str(), argv.data(), envp.data(), out[1], err[1], go[0]);
    m_started = NowSeconds();
    // The parent closes the child's ends, so the pipes report end of file once the child and
    // anything it started have closed theirs.
    for (int* fd : {&out[1], &err[1], &go[0]}) CloseFd(fd);
    m_out = out[0];
    m_err = err[0];
    // With the read end closed, the child's writes to standard output fail with EPIPE or raise
    // SIGPIPE.
    if (launch.stdoutReaderClosed) CloseFd(&m_out);
    for (int fd : {m_out, m_err}) {
        // Non-blocking, so Drain stops at EAGAIN instead of waiting for more.
        if (fd >= 0) ::fcntl(fd, F_SETFL, O_NONBLOCK);
    }
    if (!launch.logFifoDir.empty()) {
        // The child waits at the start line until its channels exist under its own pid.
        std::string base = launch.logFifoDir + "/" + std::to_string(m_pid);
        // E.g. logFifoDir "/tmp/x" and pid 4242 give "/tmp/x/4242cout", "/tmp/x/4242cin" and
        // "/tmp/x/4242cerr".
        for (const char* name : {"cout", "cin", "cerr"}) {
            m_fifos.push_back(base + name);
            ::mkfifo(m_fifos.back().c_str(), 0600);
        }
        // A non-blocking read-only open of a FIFO succeeds with no writer yet, where a blocking
        // one would wait for the child; only cout and cerr are read here.
        m_logOut = ::open((base + "cout").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_logErr = ::open((base + "cerr").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    // The child is still blocked on the go pipe, so the hook runs before the program starts.
    if (launch.beforeStart) launch.beforeStart(m_pid);
    char ready = 1;
    // The start byte releases the child; if it cannot be sent, closing go[1] makes the child's
    // read return 0 and exit with 126.
    ssize_t sent = ::write(go[1], &ready, 1);
    ::close(go[1]);
    return sent == 1 ? "" : "cannot start the child";
}

// Once both pipes are closed, poll ignores their negative descriptors and only sleeps, for at most
// kExitPollMs, so Wait notices the exit soon; the FIFOs are not polled but drained on each call.
void CChildProcess::Collect(int pollMs) {
    pollfd fds[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
    ::poll(fds, 2, m_out < 0 && m_err < 0 ? std::min(pollMs, kExitPollMs) : pollMs);
    // A false Drain means end of file, so the pipe is closed and later calls skip it.
    if (m_out >= 0 && !Drain(m_out, &m_result.out)) CloseFd(&m_out);
    if (m_err >= 0 && !Drain(m_err, &m_result.err)) CloseFd(&m_err);
    // A FIFO reads as closed until the child opens it, so it stays until the child is gone.
    if (m_logOut >= 0) Drain(m_logOut, &m_result.logOut);
    if (m_logErr >= 0) Drain(m_logErr, &m_result.logErr);
}

// text and fd are references, so the loop sees each Collect's appends and closes; it ends at the
// marker, at the stream's end or at the deadline. The log FIFO stays open until CloseAll, so for
// LogErr only the marker or the deadline ends it.
std::string CChildProcess::ReadUntil(ChildStream stream, const std::string& marker, int timeoutMs) {
    const std::string& text = stream == ChildStream::Out   ? m_result.out
                              : stream == ChildStream::Err ? m_result.err
                                                           : m_result.logErr;
    const int& fd = stream == ChildStream::Out   ? m_out
                    : stream == ChildStream::Err ? m_err
                                                 : m_logErr;
    const double deadline = NowSeconds() + timeoutMs / 1000.0;
    while (text.find(marker) == std::string::npos && fd >= 0 && NowSeconds() < deadline) {
        Collect(kCollectPollMs);
    }
    return text;
}

std::string CChildProcess::ReadFirstLine(int timeoutMs) {
    const std::string text = ReadUntil(ChildStream::Out, "\n", timeoutMs);
    const size_t end = text.find('\n');
    // Without a complete line, whatever partial text arrived is dropped and "" returned.
    return end == std::string::npos ? "" : text.substr(0, end);
}

bool CChildProcess::Running() {
    if (m_pid <= 0 || m_reaped) return false;
    // WNOHANG makes wait4 return 0 while the child runs; at the reap it fills the resource usage,
    // and the run time is taken then, within one poll interval of the real exit.
    if (::wait4(m_pid, &m_status, WNOHANG, &m_result.usage) == m_pid) {
        m_reaped = true;
        m_result.seconds = NowSeconds() - m_started;
    }
    return !m_reaped;
}

ChildResult CChildProcess::Wait(int timeoutMs) {
    // A child never started gives the result as it stands, with status -1.
    if (m_pid <= 0) return m_result;
    const double deadline = NowSeconds() + timeoutMs / 1000.0;
    while (Running()) {
        Collect(kCollectPollMs);
        // The kill is sent once; the loop goes on until the killed child is reaped.
        if (NowSeconds() >= deadline && !m_result.timedOut) {
            m_result.timedOut = true;
            ::kill(m_pid, SIGKILL);
        }
    }
    // Output written just before the exit is taken first, then reading continues until every
    // writer has closed the pipes.
    Collect(0);
    while (m_out >= 0 || m_err >= 0) Collect(kCollectPollMs);
    // E.g. exit(3) gives 3, and the SIGKILL (9) of a timeout gives 137.
    m_result.status = WIFEXITED(m_status) ? WEXITSTATUS(m_status) : 128 + WTERMSIG(m_status);
    CloseAll();
    return m_result;
}

// A failed start comes back with status -1 and the error text in err.
ChildResult RunChild(const ChildLaunch& launch, int timeoutMs) {
    CChildProcess child;
    std::string error = child.Start(launch);
    if (!error.empty()) {
        ChildResult failed;
        failed.err = error;
        return failed;
    }
    return child.Wait(timeoutMs);
}

// E.g. 1 s 500000 µs of user and 0 s 250000 µs of system time give 1.75.
double CpuSeconds(const rusage& usage) {
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}
