#pragma once
// What ends a wait for the shared database: its deadline, or a stop that a descriptor
// signals (readable once the launch stops), so that no server, path or lock can hold the
// launcher longer than it chose.

#include <chrono>

struct DatabaseBound {
    int stopFd = -1;  // -1: only the deadline
    std::chrono::steady_clock::time_point deadline;
    // A bound that ends after `step`, or earlier with `outer`'s deadline.
    DatabaseBound Within(std::chrono::milliseconds step) const;
};

enum class WaitOutcome { Ready, TimedOut, Stopped };

// Waits until fd is ready for `events` (POLLIN, POLLOUT), the deadline passes or a stop comes.
WaitOutcome WaitForSocket(int fd, short events, const DatabaseBound& bound);
