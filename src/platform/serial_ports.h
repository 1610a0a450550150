#pragma once
// The serial devices this machine really has, with what a person needs to pick one: the
// adapter's identity, its stable names, whether this user may open it and who holds it.

#include <string>
#include <vector>

struct SerialPortInfo {
    std::string path;                      // "/dev/ttyUSB0"
    std::vector<std::string> stableNames;  // names in /dev/serial/by-id that lead to it
    bool usb = false;
    std::string vendorId;   // four hexadecimal digits, USB only
    std::string productId;  // four hexadecimal digits, USB only
    std::string manufacturer;
    std::string product;
    std::string serialNumber;
    bool accessible = false;  // this user may read and write it
    std::string accessHint;   // why not, and what to do, when it is not accessible
    int holderPid = 0;        // a process that holds it, 0 when none is known
};

// USB adapters (ttyUSB, ttyACM and whatever /dev/serial/by-id leads to) and ttyS ports that
// have a UART, in name order. root is put before every system path (sysfs, /dev, the lock
// directories), so that a test can point it at a tree of its own; the paths returned are
// without it. Looking changes nothing: no device is opened.
std::vector<SerialPortInfo> ListSerialPorts(const std::string& root = "");

enum class PortPresence { Present, Missing, NoUart };

// "present", "missing" or "no UART", as the port list and the port selections say it.
constexpr const char* PortPresenceText(PortPresence presence) {
    switch (presence) {
        case PortPresence::Missing:
            return "missing";
        case PortPresence::NoUart:
            return "no UART";
        case PortPresence::Present:
            break;
    }
    return "present";
}

// Whether the device behind a port name is there: a ttyS node whose port has no UART (or
// that the kernel does not know) is NoUart. Where the system offers no device table, a
// node that exists counts as present.
PortPresence CheckSerialPort(const std::string& path, const std::string& root = "");
