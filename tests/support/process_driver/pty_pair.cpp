/*
 * Opens a pseudo-terminal pair in raw mode and keeps both ends open; the test writes to the master
 * with Type and reads what the program sent with ReadUntil. Every byte read stays in m_seen across
 * calls, so a later call passes an offset past an earlier match to wait for a new one.
 */
#include "pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

CPtyPair::CPtyPair() {
    char name[256] = {};
    termios raw{};
    cfmakeraw(&raw);  // nothing echoed before the port's owner sets its own modes
    if (openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    }
    m_slavePath = name;
    // Peer programs started meanwhile must not hold either end open.
    fcntl(m_master, F_SETFD, FD_CLOEXEC);
    fcntl(m_slave, F_SETFD, FD_CLOEXEC);
}

CPtyPair::~CPtyPair() {
    CloseMaster();
    if (m_slave >= 0) close(m_slave);
}

void CPtyPair::CloseMaster() {
    if (m_master >= 0) close(m_master);
    m_master = -1;
}

void CPtyPair::Type(const std::string& bytes) const {
    [[maybe_unused]] const ssize_t n = write(m_master, bytes.data(), bytes.size());
}

std::string CPtyPair::ReadUntil(const std::string& text, std::chrono::milliseconds timeout,
                                size_t from) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Searches everything read so far from offset from, so text already read by an earlier call
    // ends the wait at once.
    while (m_seen.find(text, from) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd readable{m_master, POLLIN, 0};
        // Each poll waits at most the time left; a poll that times out or fails ends the wait.
        if (poll(&readable, 1, static_cast<int>(left.count())) <= 0) break;
        char chunk[512];
        const ssize_t got = read(m_master, chunk, sizeof chunk);
        // End of data or a read error ends the wait with what has been read.
        if (got <= 0) break;
        m_seen.append(chunk, static_cast<size_t>(got));
    }
    return m_seen;
}
