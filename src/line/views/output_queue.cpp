/*
 * Holds text bound for the views' descriptor and passes it on only while poll reports room, so a
 * slow or stopped reader never blocks the caller. Write appends and trims, then Pump hands over
 * chunks of at most PIPE_BUF bytes. PollEntry lets a loop wait for room, and Drain gives one last
 * bounded wait. Bytes that are trimmed, refused or left over are counted as dropped.
 */
#include "line/views/output_queue.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace {

// A pipe that polls writable has room for this much, so such a write never waits.
constexpr size_t kChunkBytes = PIPE_BUF;

}  // namespace

void COutputQueue::Write(std::string_view text) {
    m_waiting.append(text);
    // The cut runs through the first newline at or after the excess, so at least the excess goes
    // and what stays starts on a whole line; if there is no such newline, everything waiting is
    // dropped.
    if (m_waiting.size() > kLimitBytes) {
        const size_t excess = m_waiting.size() - kLimitBytes;
        const size_t lineEnd = m_waiting.find('\n', excess);
        const size_t cut = lineEnd == std::string::npos ? m_waiting.size() : lineEnd + 1;
        m_waiting.erase(0, cut);
        m_dropped += cut;
    }
    Pump();
}

pollfd COutputQueue::PollEntry() const { return {m_waiting.empty() ? -1 : m_fd, POLLOUT, 0}; }

bool COutputQueue::WritableNow(int timeoutMs) const {
    pollfd entry{m_fd, POLLOUT, 0};
    return poll(&entry, 1, timeoutMs) > 0 && (entry.revents & POLLOUT) != 0;
}

void COutputQueue::Pump() {
    while (!m_waiting.empty() && WritableNow(0)) {
        const ssize_t n = write(m_fd, m_waiting.data(), std::min(m_waiting.size(), kChunkBytes));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {  // the reader is gone: nobody will take it
            m_dropped += m_waiting.size();
            m_waiting.clear();
            return;
        }
        m_waiting.erase(0, static_cast<size_t>(n));
    }
}

void COutputQueue::Drain(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m_waiting.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !WritableNow(static_cast<int>(left.count()))) break;
        Pump();
    }
    m_dropped += m_waiting.size();
    m_waiting.clear();
}
