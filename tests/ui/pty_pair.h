/*
 * Opens the pseudo-terminal in raw mode in the constructor and owns both descriptors until the
 * destructor closes them. Copying is deleted so that each descriptor is closed exactly once. Code
 * under test opens the slave by its path while the test writes to and reads from the master.
 * ReadUntil keeps every byte read in one buffer across calls, so a later search also sees output
 * that arrived earlier.
 */
#pragma once
// A pseudo-terminal pair for tests: the master end plays the person or the device.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

class PtyPair {
  public:
    PtyPair() {
        termios raw{};
        cfmakeraw(&raw);
        // If openpty fails, the slave path stays empty.
        if (openpty(&m_master, &m_slave, nullptr, &raw, nullptr) == 0) {
            m_path = ttyname(m_slave);
        }
    }
    ~PtyPair() {
        if (m_master >= 0) close(m_master);
        if (m_slave >= 0) close(m_slave);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& SlavePath() const { return m_path; }
    int Master() const { return m_master; }

    void Type(const std::string& bytes) const {
        // One write whose result is ignored, so a short write is not retried.
        [[maybe_unused]] const ssize_t n = write(m_master, bytes.data(), bytes.size());
    }

    // Reads from the master until text has appeared or timeout has passed; returns all read.
    std::string ReadUntil(const std::string& text, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (m_seen.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // The loop ends on the deadline, a poll timeout or error, or a read returning end or
            // error. All text seen so far is returned in every case, so the caller must check for
            // the text itself.
            if (left.count() <= 0) break;
            pollfd readable{m_master, POLLIN, 0};
            if (poll(&readable, 1, static_cast<int>(left.count())) <= 0) break;
            char chunk[512];
            const ssize_t got = read(m_master, chunk, sizeof chunk);
            if (got <= 0) break;
            m_seen.append(chunk, static_cast<size_t>(got));
        }
        return m_seen;
    }

  private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
    std::string m_seen;
};
