/*
 * Within narrows a bound to the earlier of its deadline and now plus a step. WaitForSocket polls
 * the socket, and the stop descriptor when it is not negative, until the socket is ready, a stop
 * arrives or the deadline passes, recomputing the time left on each turn.
 */
#include "line/database/database_wait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

DatabaseBound DatabaseBound::Within(std::chrono::milliseconds step) const {
    return {stopFd, std::min(deadline, std::chrono::steady_clock::now() + step)};
}

WaitOutcome WaitForSocket(int fd, short events, const DatabaseBound& bound) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            bound.deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return WaitOutcome::TimedOut;
        pollfd fds[2] = {{fd, events, 0}, {bound.stopFd, POLLIN, 0}};
        // Whole milliseconds, rounded up, so that a wait never spins on a deadline not yet due.
        const int ready = poll(fds, bound.stopFd >= 0 ? 2 : 1, static_cast<int>(left.count()) + 1);
        // A poll error other than EINTR ends the wait as TimedOut; an interrupted or empty poll
        // goes round again with the time that is left.
        if (ready < 0 && errno != EINTR) return WaitOutcome::TimedOut;
        if (ready <= 0) continue;
        // The stop is checked first, so when both are ready, the stop wins.
        if (bound.stopFd >= 0 && (fds[1].revents & POLLIN) != 0) return WaitOutcome::Stopped;
        if (fds[0].revents != 0) return WaitOutcome::Ready;
    }
}
