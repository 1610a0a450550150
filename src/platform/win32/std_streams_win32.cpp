// The parent's channels are named pipes "\\.\pipe\<pid>cout", "<pid>cin" and "<pid>cerr"
// that the parent created before this process reached start-up; they are opened by name.
// The console is one created for this process.
#include <windows.h>

#include <array>
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/std_streams.h"

namespace {

struct Channel {
    const char* suffix;
    const char* mode;
    FILE* stream;
};

std::array<Channel, 3> Channels() {
    return {{{"cout", "a", stdout}, {"cin", "r", stdin}, {"cerr", "a", stderr}}};
}

constexpr std::array<const char*, 3> kConsoleDevices = {"CONOUT$", "CONIN$", "CONERR$"};

// Re-opens each stream in turn onto the name made for it; stops at the first failure.
template <typename NameOf>
bool ReopenAll(const NameOf& nameOf) {
    const std::array<Channel, 3> channels = Channels();
    for (size_t i = 0; i < channels.size(); ++i) {
        const std::string name = nameOf(i, channels[i]);
        if (std::freopen(name.c_str(), channels[i].mode, channels[i].stream) == nullptr) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool RedirectStdStreams(bool mayUseConsole) {
    const std::string prefix = "\\\\.\\pipe\\" + std::to_string(GetCurrentProcessId());
    const bool piped =
        ReopenAll([&](size_t, const Channel& channel) { return prefix + channel.suffix; });
    if (!piped) {
        if (!mayUseConsole || !AllocConsole()) return false;
        if (!ReopenAll([](size_t i, const Channel&) { return std::string(kConsoleDevices[i]); })) {
            return false;
        }
    }
    // Output through the C++ streams goes straight to the re-opened C streams.
    std::ios::sync_with_stdio(true);
    return true;
}
