#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "platform/wake_signal.h"

CWakeSignal::CWakeSignal() : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CWakeSignal::~CWakeSignal() {
    if (m_fd >= 0) close(m_fd);
}

void CWakeSignal::Raise() {
    if (m_fd < 0) return;
    const uint64_t one = 1;
    // A full counter still reads as readable, so a failed write loses nothing.
    [[maybe_unused]] const ssize_t written = write(m_fd, &one, sizeof one);
}

void CWakeSignal::Reset() {
    if (m_fd < 0) return;
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = read(m_fd, &count, sizeof count);
}
