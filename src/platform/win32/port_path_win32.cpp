/*
 * Turns a port name into a device-namespace path. A name with a COM number may first be renamed
 * through the optional mapping.
 */
#include "platform/com_port_number.h"
#include "platform/port_path.h"

namespace {

constexpr const char* kDevicePrefix = "\\\\.\\";

// Every port opens through the device namespace, which also reaches COM10 and above.
std::string DevicePath(const std::string& name) {
    return name.rfind(kDevicePrefix, 0) == 0 ? name : kDevicePrefix + name;
}

}  // namespace

std::string ResolvePortPath(const std::string& portName, const ComPortMapping& comMapping) {
    const unsigned long number = ComPortNumber(portName);
    if (number == 0) return DevicePath(portName);
    const std::string key = "COM" + std::to_string(number);
    const std::optional<std::string> mapped = comMapping ? comMapping(key) : std::nullopt;
    // A missing mapping, or one that gives an empty name, falls back to the plain COM name. For
    // example, number 3 with no mapping gives "\\.\COM3".
    if (mapped && !mapped->empty()) return DevicePath(*mapped);
    return DevicePath(key);
}
