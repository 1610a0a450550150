#pragma once
// What the views write to standard output, handed to its reader only as fast as the reader
// takes it: a pager or a full pipe never holds the runs (whose files keep everything). Beyond
// kLimitBytes waiting, the oldest whole lines are dropped and counted.

#include <poll.h>

#include <cstddef>
#include <string>
#include <string_view>

class COutputQueue {
  public:
    static constexpr size_t kLimitBytes = size_t{8} * 1024 * 1024;

    explicit COutputQueue(int fd) : m_fd(fd) {}

    int Fd() const { return m_fd; }
    bool Empty() const { return m_waiting.empty(); }
    size_t DroppedBytes() const { return m_dropped; }

    // Queues text and hands over what the reader takes at once.
    void Write(std::string_view text);
    // The entry for poll: the descriptor while something waits, else -1.
    pollfd PollEntry() const;
    // Hands over what the reader takes without waiting.
    void Pump();
    // Waits up to timeoutMs for the reader to take the rest; what is left is dropped.
    void Drain(int timeoutMs);

  private:
    bool WritableNow(int timeoutMs) const;

    int m_fd;
    std::string m_waiting;
    size_t m_dropped = 0;
};
