#include <cctype>

#include "platform/port_path.h"

namespace {

constexpr const char* kDevicePrefix = "\\\\.\\";

bool IsComPortName(const std::string& name) {
    if (name.size() < 4) return false;
    for (size_t i = 0; i < 3; ++i) {
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return false;
    }
    for (size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    }
    return name[3] != '0';
}

// Every port opens through the device namespace, which also reaches COM10 and above.
std::string DevicePath(const std::string& name) {
    return name.rfind(kDevicePrefix, 0) == 0 ? name : kDevicePrefix + name;
}

}  // namespace

std::string ResolvePortPath(const std::string& portName, const ComPortMapping& comMapping) {
    if (IsComPortName(portName) && comMapping) {
        std::string key = portName;
        for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::optional<std::string> mapped = comMapping(key);
        if (mapped && !mapped->empty()) return DevicePath(*mapped);
    }
    return DevicePath(portName);
}
