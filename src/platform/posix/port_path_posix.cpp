#include <cctype>

#include "platform/port_path.h"

namespace {

constexpr const char* kDeviceDirectory = "/dev/";
constexpr const char* kFirstSerialPort = "/dev/ttyS";

// n of "COMn" (any case, n from 1), or 0 for any other name.
unsigned long ComPortNumber(const std::string& name) {
    if (name.size() < 4) return 0;
    for (size_t i = 0; i < 3; ++i) {
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return 0;
    }
    unsigned long number = 0;
    for (size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])) || number > 1000000) return 0;
        number = number * 10 + static_cast<unsigned long>(name[i] - '0');
    }
    return number;
}

std::string DevicePath(const std::string& name) {
    return name.find('/') != std::string::npos ? name : kDeviceDirectory + name;
}

}  // namespace

std::string ResolvePortPath(const std::string& portName, const ComPortMapping& comMapping) {
    if (portName.find('/') != std::string::npos) return portName;
    const unsigned long number = ComPortNumber(portName);
    if (number == 0) return DevicePath(portName);
    const std::optional<std::string> mapped =
        comMapping ? comMapping("COM" + std::to_string(number)) : std::nullopt;
    if (mapped && !mapped->empty()) return DevicePath(*mapped);
    return kFirstSerialPort + std::to_string(number - 1);
}
