// Serial ports on Windows: the COM names the system's device namespace knows. The root
// prefix of the interface has no meaning here: the namespace is the system's own.
#include <windows.h>

#include <string>

#include "platform/serial_ports.h"

namespace {

constexpr int kHighestComNumber = 256;
constexpr const char* kDevicePrefix = "\\\\.\\";

bool DosDeviceExists(const std::string& name) {
    char target[MAX_PATH];
    return QueryDosDeviceA(name.c_str(), target, sizeof target) != 0;
}

std::string WithoutDevicePrefix(const std::string& path) {
    const std::string prefix = kDevicePrefix;
    return path.starts_with(prefix) ? path.substr(prefix.size()) : path;
}

}  // namespace

std::vector<SerialPortInfo> ListSerialPorts(const std::string& /*root*/) {
    std::vector<SerialPortInfo> ports;
    for (int number = 1; number <= kHighestComNumber; ++number) {
        const std::string name = "COM" + std::to_string(number);
        if (!DosDeviceExists(name)) continue;
        SerialPortInfo port;
        port.path = name;
        port.accessible = true;  // the system tells only by opening it, which is not done here
        ports.push_back(port);
    }
    return ports;
}

PortPresence CheckSerialPort(const std::string& path, const std::string& /*root*/) {
    return DosDeviceExists(WithoutDevicePrefix(path)) ? PortPresence::Present
                                                      : PortPresence::Missing;
}
