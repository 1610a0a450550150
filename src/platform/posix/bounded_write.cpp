/*
 * Writes text piece by piece against a single deadline for the whole call, polling for room before
 * each piece.
 */
#include "platform/posix/bounded_write.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

bool WriteWithin(int fd, std::string_view text, int timeoutMs, size_t piece) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!text.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd room{fd, POLLOUT, 0};
        // Once the deadline has passed, poll waits 0 ms, so each piece still gets one check at
        // once; a timeoutMs of 0 writes only where there is room right away.
        const int ready = poll(&room, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
        // An interrupted poll is retried with the time that is left.
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || (room.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
        const ssize_t written = write(fd, text.data(), std::min(text.size(), piece));
        if (written > 0) {
            text.remove_prefix(static_cast<size_t>(written));
        } else if (written < 0 && errno != EINTR && errno != EAGAIN) {
            return false;
        }
    }
    return true;
}
