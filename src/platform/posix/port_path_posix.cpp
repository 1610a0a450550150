/*
 * Maps a port name to a device path. A name with a slash is used as it is. A COM name goes through
 * the mapping when one is given and it answers. Otherwise the name becomes a serial port counted
 * from zero, so "COM3" becomes "/dev/ttyS2".
 */
#include "platform/com_port_number.h"
#include "platform/port_path.h"

namespace {

constexpr const char* kDeviceDirectory = "/dev/";
constexpr const char* kFirstSerialPort = "/dev/ttyS";

std::string DevicePath(const std::string& name) {
    return name.find('/') != std::string::npos ? name : kDeviceDirectory + name;
}

}  // namespace

std::string ResolvePortPath(const std::string& portName, const ComPortMapping& comMapping) {
    if (portName.find('/') != std::string::npos) return portName;
    const unsigned long number = ComPortNumber(portName);
    // ComPortNumber gives 0 for a name that is not a COM name; such a name is looked up under
    // /dev/.
    if (number == 0) return DevicePath(portName);
    const std::optional<std::string> mapped =
        comMapping ? comMapping("COM" + std::to_string(number)) : std::nullopt;
    if (mapped && !mapped->empty()) return DevicePath(*mapped);
    return kFirstSerialPort + std::to_string(number - 1);
}
