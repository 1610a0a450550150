#include "platform/log_output.h"

#include <unistd.h>

#include <mutex>

#include "platform/posix/bounded_write.h"

namespace {

constexpr int kLogStallTimeoutMs = 1000;

std::mutex g_writing;    // the two threads' lines do not interleave
bool g_stalled = false;  // guarded by g_writing

}  // namespace

void WriteLogOutput(std::string_view text) {
    const std::lock_guard lock(g_writing);
    if (!WriteWithin(STDOUT_FILENO, text, g_stalled ? 0 : kLogStallTimeoutMs)) g_stalled = true;
}
