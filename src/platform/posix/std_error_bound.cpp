#include "platform/posix/std_error_bound.h"

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/posix/bounded_write.h"

namespace {

constexpr int kStallTimeoutMs = 1000;  // as the log's

std::mutex g_writing;
bool g_stalled = false;  // guarded by g_writing
uint64_t g_dropped = 0;  // bytes, guarded by g_writing

ssize_t WriteBounded(void* /*cookie*/, const char* data, size_t size) {
    const std::lock_guard lock(g_writing);
    std::string text;
    if (g_dropped > 0) {
        text = "(" + std::to_string(g_dropped) +
               " bytes of standard error were dropped: nobody read them)\n";
    }
    text.append(data, size);
    if (WriteWithin(STDERR_FILENO, text, g_stalled ? 0 : kStallTimeoutMs)) {
        g_dropped = 0;
    } else {
        g_stalled = true;
        g_dropped += size;
    }
    // The stream never sees a failure: a lost line must not end or hold the program.
    return static_cast<ssize_t>(size);
}

}  // namespace

void BoundStdError() {
    const cookie_io_functions_t io{nullptr, WriteBounded, nullptr, nullptr};
    FILE* bounded = fopencookie(nullptr, "w", io);
    if (bounded == nullptr) return;
    std::fflush(stderr);
    setvbuf(bounded, nullptr, _IOLBF, BUFSIZ);
    stderr = bounded;
}
