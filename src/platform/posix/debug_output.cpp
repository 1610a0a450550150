#include "platform/debug_output.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kDebugSwitchVariable = "ORVANE_DEBUG";

bool DebugChannelOn() {
    static const bool on = [] {
        const char* value = std::getenv(kDebugSwitchVariable);
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    return on;
}

}  // namespace

void DebugOutput(std::string_view text) {
    if (!DebugChannelOn()) return;
    // One write, so lines of two threads do not interleave; the line end keeps a terminal readable.
    std::string line(text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}
