#pragma once
// The USB adapter behind a serial port, as far as the system tells.

#include <optional>
#include <string>

struct UsbIdentity {
    std::string vendorId;   // four hexadecimal digits
    std::string productId;  // four hexadecimal digits
    std::string serial;     // empty when the adapter has none
    std::string byId;       // its name in /dev/serial/by-id, empty when none leads to it
    std::string byPath;     // its name in /dev/serial/by-path (the USB socket), or empty
};

// Nothing when the device at path is no USB adapter the system's list of serial devices
// knows (always on Windows, whose list gives no USB identity). root as ListSerialPorts has it.
std::optional<UsbIdentity> PortUsbIdentity(const std::string& path, const std::string& root = "");
