#include "platform/debug_output.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kDebugSwitchVariable = "ORVANE_DEBUG";

}  // namespace

bool DebugOutputOn() {
    static const bool on = [] {
        const char* value = std::getenv(kDebugSwitchVariable);
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    return on;
}

void DebugOutput(std::string_view text) {
    if (!DebugOutputOn()) return;
    // One write, so lines of two threads do not interleave; the line end keeps a terminal readable.
    std::string line(text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}
