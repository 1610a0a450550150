/*
 * Turns SIGINT, SIGTERM and SIGHUP into a process-wide flag and a byte on a nonblocking pipe, so a
 * waiting loop can poll the pipe's read end alongside other descriptors. The constructor installs
 * the handler and keeps each previous action, and the destructor puts those actions back and
 * closes the pipe. Arrived drains the pipe and reads the flag, and WaitMilliseconds polls the read
 * end between two such checks.
 */
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "platform/stop_signals.h"
#include "platform/wait_readable.h"

namespace {

constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};

int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_arrived = 0;
std::array<struct sigaction, kStopSignals.size()> g_previous{};

void OnStopSignal(int) {
    const int savedErrno = errno;
    g_arrived = 1;
    const char byte = 's';
    [[maybe_unused]] const ssize_t ignored = write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

CStopSignals::CStopSignals() {
    g_arrived = 0;
    // If the pipe cannot be made, both ends become -1: Fd returns -1, the handler's write fails
    // harmlessly, and only the flag records a signal.
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kStopSignals.size(); ++i) {
        sigaction(kStopSignals[i], &action, &g_previous[i]);
    }
}

CStopSignals::~CStopSignals() {
    for (size_t i = 0; i < kStopSignals.size(); ++i) {
        sigaction(kStopSignals[i], &g_previous[i], nullptr);
    }
    for (int& fd : g_pipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

int CStopSignals::Fd() const { return g_pipe[0]; }

bool CStopSignals::Arrived() {
    char drained[16];
    while (g_pipe[0] >= 0 && read(g_pipe[0], drained, sizeof drained) > 0) {
    }
    // Only the constructor clears the flag, so once a signal has come every later call returns
    // true; the draining only keeps the pipe from staying readable.
    return g_arrived != 0;
}

bool CStopSignals::WaitMilliseconds(int timeoutMs) {
    if (Arrived()) return true;
    WaitForReadable({g_pipe[0]}, timeoutMs);
    return Arrived();
}
