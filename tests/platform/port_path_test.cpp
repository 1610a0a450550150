// Port names and the devices they stand for.

#include "platform/port_path.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace {

// Unmapped COMn names, in any case, become /dev/ttyS(n-1), and a mapped value without a slash gets
// /dev/ in front. Paths with a slash stay as given, and bare names get /dev/. COM0 and COMX give
// no port number, so they become /dev plus the name.
TEST(PortPath, PortNamesResolveToDevicePaths) {
    const std::map<std::string, std::string> configured = {{"COM3", "/dev/ttyUSB7"},
                                                           {"COM4", "ttyACM0"}};
    // The mapping returns nullopt for a key it lacks, and the built-in COMn rule then applies.
    const ComPortMapping mapping = [&](const std::string& key) -> std::optional<std::string> {
        const auto found = configured.find(key);
        if (found == configured.end()) return std::nullopt;
        return found->second;
    };
    const std::pair<const char*, const char*> cases[] = {
        {"COM1", "/dev/ttyS0"},     {"COM10", "/dev/ttyS9"},
        {"com2", "/dev/ttyS1"},     {"COM3", "/dev/ttyUSB7"},
        {"COM4", "/dev/ttyACM0"},   {"ttyUSB0", "/dev/ttyUSB0"},
        {"/tmp/port", "/tmp/port"}, {"./relative/port", "./relative/port"},
        {"COM0", "/dev/COM0"},      {"COMX", "/dev/COMX"},
    };
    for (const auto& [name, path] : cases) EXPECT_EQ(ResolvePortPath(name, mapping), path) << name;
}

}  // namespace
