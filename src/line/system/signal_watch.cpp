/*
 * Blocks the launcher's signals and reads them from a non-blocking descriptor instead, so the main
 * loop polls one descriptor; Take drains everything queued, and the destructor restores the
 * earlier mask.
 */
#include "line/system/signal_watch.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

CSignalWatch::CSignalWatch() {
    sigset_t watched;
    sigemptyset(&watched);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGCHLD, SIGWINCH})
        sigaddset(&watched, signal);
    // Blocking comes before signalfd so these signals queue for the descriptor instead of reaching
    // their default handlers.
    sigprocmask(SIG_BLOCK, &watched, &m_maskBefore);
    m_fd = signalfd(-1, &watched, SFD_NONBLOCK | SFD_CLOEXEC);
}

CSignalWatch::~CSignalWatch() {
    if (m_fd >= 0) close(m_fd);
    sigprocmask(SIG_SETMASK, &m_maskBefore, nullptr);
}

std::vector<int> CSignalWatch::Take() {
    std::vector<int> arrived;
    signalfd_siginfo info{};
    for (;;) {
        const ssize_t n = read(m_fd, &info, sizeof info);
        if (n < 0 && errno == EINTR) continue;
        if (n != static_cast<ssize_t>(sizeof info)) break;
        arrived.push_back(static_cast<int>(info.ssi_signo));
    }
    return arrived;
}
