/*
 * Waits with poll until one of at most eight descriptors is readable or the timeout passes. It
 * returns a bit mask indexed by each descriptor's place in the given list; negative descriptors
 * take a place but are not polled.
 */
#include <poll.h>

#include <array>
#include <cerrno>
#include <cstddef>

#include "platform/wait_readable.h"

namespace {
constexpr size_t kMaxDescriptors = 8;
}

uint32_t WaitForReadable(std::initializer_list<int> fds, int timeoutMs) {
    std::array<pollfd, kMaxDescriptors> polled{};
    std::array<size_t, kMaxDescriptors> position{};
    size_t count = 0;
    size_t index = 0;
    for (int fd : fds) {
        if (fd >= 0 && count < kMaxDescriptors) {
            polled[count] = {fd, POLLIN, 0};
            position[count++] = index;
        }
        ++index;
    }
    int ready;
    do {
        ready = poll(polled.data(), count, timeoutMs);
    } while (ready < 0 && errno == EINTR);  // the signal's own byte makes the next poll return
    uint32_t result = 0;
    for (size_t i = 0; ready > 0 && i < count; ++i) {
        // Any revents counts, hangup and error included. Example: for {-1, 5, 7} with 7 readable,
        // 7 sits at polled[1] but place 2, so the result is 4.
        if (polled[i].revents != 0) result |= 1u << position[i];
    }
    return result;
}
