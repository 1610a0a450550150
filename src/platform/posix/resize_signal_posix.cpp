/*
 * Turns SIGWINCH into a readable pipe. The handler writes one byte, callers poll Fd, and Changed
 * drains the pipe. The handler can take only the signal number, so the pipe is kept in globals.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/resize_signal.h"

namespace {

int g_pipe[2] = {-1, -1};
struct sigaction g_previous {};

void OnResize(int) {
    // write may change errno, and the handler can interrupt any code, so errno is restored
    // afterwards.
    const int savedErrno = errno;
    const char byte = 'w';
    [[maybe_unused]] const ssize_t ignored = write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

CResizeSignal::CResizeSignal() {
    // The pipe is non-blocking, so the handler never blocks on a full pipe; one byte already
    // waiting is enough to signal a change.
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    struct sigaction action {};
    action.sa_handler = OnResize;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, &g_previous);
}

CResizeSignal::~CResizeSignal() {
    if (g_pipe[0] < 0) return;
    sigaction(SIGWINCH, &g_previous, nullptr);
    for (int& fd : g_pipe) {
        close(fd);
        fd = -1;
    }
}

int CResizeSignal::Fd() const { return g_pipe[0]; }

bool CResizeSignal::Changed() {
    bool changed = false;
    char drained[16];
    while (g_pipe[0] >= 0 && read(g_pipe[0], drained, sizeof drained) > 0) changed = true;
    return changed;
}
