/*
 * Starts a program as a child through fork and execv, with its standard output and error on
 * non-blocking pipes, and collects what it writes while waiting for it. Start holds the child at a
 * one-byte go pipe until the parent has made the optional log FIFOs, which are named after the
 * child's pid. Collect drains every open descriptor into one ChildResult; ReadFirstLine reads from
 * that result, and Wait completes it with the exit status, the time taken and the resource use.
 * Wait must follow Start, and the destructor kills and reaps a child that was not waited for.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

// Each Collect inside a wait loop blocks at most this long in poll, so the loops look at their
// deadlines at least every 20 ms.
constexpr int kCollectPollMs = 20;

// Uses the steady clock, so deadlines and durations do not jump when the wall clock is set.
double NowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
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
        // A read error other than EAGAIN also returns false, so the caller closes that descriptor
        // as it would after end of file.
        return n < 0 && errno == EAGAIN;
    }
}

[[noreturn]] void ExecChild(const ChildSpec& launch, int out, int err, int go) {
    char ready = 0;
    // Waits for the parent's go byte, so the FIFOs exist before the program runs; getting anything
    // but one byte ends the child with 126.
    if (go >= 0 && ::read(go, &ready, 1) != 1) _exit(126);
    if (!launch.workingDir.empty() && ::chdir(launch.workingDir.c_str()) != 0) _exit(126);
    // The program finds the FIFO directory through TMPDIR.
    if (!launch.logFifoDir.empty()) ::setenv("TMPDIR", launch.logFifoDir.c_str(), 1);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    // Standard input reads end of file instead of the parent's input; if /dev/null cannot be
    // opened, the inherited input stays.
    int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull >= 0) ::dup2(devNull, STDIN_FILENO);
    std::vector<char*> args;
    // execv takes non-const pointers; the strings stay alive because execv either replaces the
    // process or _exit follows.
    for (const std::string& a : launch.argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    // Reached only when execv fails, so a status of 127 means the program could not be run.
    _exit(127);
}

}  // namespace

// A child that Wait has not reaped is killed and reaped here, so no zombie is left behind.
CChildProcess::~CChildProcess() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    CloseAll();
}

void CChildProcess::CloseAll() {
    // Each descriptor is set to -1 after closing, so a second CloseAll (Wait, then the destructor)
    // closes nothing twice.
    for (int* fd : {&m_out, &m_err, &m_logOut, &m_logErr}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    // The FIFOs are removed from the directory once the run is over.
    for (const std::string& fifo : m_fifos) ::unlink(fifo.c_str());
    m_fifos.clear();
}

std::string CChildProcess::Start(const ChildSpec& launch) {
    int out[2];
    int err[2];
    int go[2];
    // With O_CLOEXEC the child's copies vanish at execv, except those that dup2 placed on
    // descriptors 1 and 2, because dup2 clears the flag.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 ||
        ::pipe2(go, O_CLOEXEC) != 0) {
        return std::string("pipe: ") + std::strerror(errno);
    }
    m_pid = ::fork();
    if (m_pid < 0) return std::string("fork: ") + std::strerror(errno);
    // ExecChild never returns in the child.
    if (m_pid == 0) ExecChild(launch, out[1], err[1], go[0]);
    // The time counts from the fork, so seconds includes the child's wait for the go byte.
    m_started = NowSeconds();
    ::close(out[1]);
    ::close(err[1]);
    ::close(go[0]);
    m_out = out[0];
    m_err = err[0];
    ::fcntl(m_out, F_SETFL, O_NONBLOCK);
    ::fcntl(m_err, F_SETFL, O_NONBLOCK);
    if (!launch.logFifoDir.empty()) {
        // The child waits at the start line until its channels exist under its own pid.
        std::string base = launch.logFifoDir + "/" + std::to_string(m_pid);
        // For pid 4242 this gives "<dir>/4242cout", "<dir>/4242cin" and "<dir>/4242cerr"; cin is
        // made but not opened here.
        for (const char* name : {"cout", "cin", "cerr"}) {
            m_fifos.push_back(base + name);
            ::mkfifo(m_fifos.back().c_str(), 0600);
        }
        // A non-blocking read-only open of a FIFO succeeds with no writer, where a blocking open
        // would wait for the child.
        m_logOut = ::open((base + "cout").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_logErr = ::open((base + "cerr").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    char ready = 1;
    ssize_t sent = ::write(go[1], &ready, 1);
    ::close(go[1]);
    // The pid stays set even on failure, so Wait or the destructor still reaps the child.
    return sent == 1 ? "" : "cannot start the child";
}

void CChildProcess::Collect(int pollMs) {
    // Descriptors already closed are -1, which poll skips; whatever wakes the poll, every open
    // descriptor is drained afterwards.
    pollfd fds[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
    ::poll(fds, 2, pollMs);
    if (m_out >= 0 && !Drain(m_out, &m_result.out)) {
        ::close(m_out);
        m_out = -1;
    }
    if (m_err >= 0 && !Drain(m_err, &m_result.err)) {
        ::close(m_err);
        m_err = -1;
    }
    // A FIFO reads as closed until the child opens it, so it stays until the child is gone.
    if (m_logOut >= 0) Drain(m_logOut, &m_result.logOut);
    if (m_logErr >= 0) Drain(m_logErr, &m_result.logErr);
}

std::string CChildProcess::ReadFirstLine(int timeoutMs) {
    // A timeoutMs of 250 puts the deadline 0.25 s from now.
    double deadline = NowSeconds() + timeoutMs / 1000.0;
    while (NowSeconds() < deadline) {
        size_t end = m_result.out.find('\n');
        if (end != std::string::npos) return m_result.out.substr(0, end);
        // If standard output closed without a line end, "" is returned and the partial text stays
        // in m_result.out.
        if (m_out < 0) break;
        Collect(kCollectPollMs);
    }
    return "";
}

ChildResult CChildProcess::Wait(int timeoutMs) {
    double deadline = NowSeconds() + timeoutMs / 1000.0;
    int status = 0;
    for (;;) {
        Collect(kCollectPollMs);
        // WNOHANG returns 0 while the child runs; on its exit wait4 also fills the resource use.
        pid_t done = ::wait4(m_pid, &status, WNOHANG, &m_result.usage);
        if (done == m_pid) break;
        // The child is killed only once; the loop goes on until the killed child is reaped.
        if (NowSeconds() >= deadline && !m_result.timedOut) {
            m_result.timedOut = true;
            ::kill(m_pid, SIGKILL);
        }
    }
    m_result.seconds = NowSeconds() - m_started;
    // Cleared so that the destructor does not signal a pid that has been reaped.
    m_pid = -1;
    // Output written just before the exit may still be in the pipes; draining to end of file
    // collects it all.
    Collect(0);
    while (m_out >= 0 || m_err >= 0) Collect(kCollectPollMs);
    // A child killed at the time-out by SIGKILL (signal 9) reports 137.
    m_result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    CloseAll();
    return m_result;
}

// A failed Start gives a result with status -1 and the error text in err.
ChildResult RunChild(const ChildSpec& launch, int timeoutMs) {
    CChildProcess child;
    std::string error = child.Start(launch);
    if (!error.empty()) {
        ChildResult failed;
        failed.err = error;
        return failed;
    }
    return child.Wait(timeoutMs);
}
