/*
 * Builds the port listing text in two sections. The first is every serial device ListSerialPorts
 * finds under root, with its identity, state and stable names. The second is COM1 to
 * kComPortCount, each with the device path the settings give it and whether that device is
 * present. Every text taken from the system or the settings goes through PrintableLine before it
 * is shown.
 */
#include "app/port_listing.h"

#include "flash/printable_text.h"
#include "platform/program_settings.h"
#include "platform/serial_ports.h"

namespace {

constexpr size_t kPathColumn = 14;
constexpr size_t kComNameColumn = 7;

// One space is always added, so text at or over the width still stays apart: "COM1" with width 7
// becomes seven characters plus one space.
std::string Padded(std::string text, size_t width) {
    if (text.size() < width) text.resize(width, ' ');
    return text + " ";
}

// Device names and USB strings come from drivers, udev rules and the device itself: escaped,
// they can neither move the person's cursor nor send the terminal a command.
std::string Identity(const SerialPortInfo& port) {
    // Without USB data, /dev/ttyS paths are reported as "UART" and any other path as "serial
    // device".
    if (!port.usb) return port.path.starts_with("/dev/ttyS") ? "UART" : "serial device";
    std::string text = "USB " + PrintableLine(port.vendorId) + ":" + PrintableLine(port.productId);
    // Appended piece by piece: GCC 12 warns wrongly about "literal" + string&& (bug 105329).
    for (const std::string* part : {&port.manufacturer, &port.product}) {
        if (!part->empty()) text.append(" ").append(PrintableLine(*part));
    }
    if (!port.serialNumber.empty())
        text.append(", serial ").append(PrintableLine(port.serialNumber));
    return text;
}

std::string State(const SerialPortInfo& port) {
    std::string state;
    // Both parts can appear, joined by "; ": holder 42 on an inaccessible port gives "in use by
    // process 42; " followed by the hint. With neither, the state is "ready".
    if (port.holderPid != 0) state = "in use by process " + std::to_string(port.holderPid);
    if (!port.accessible) state += (state.empty() ? "" : "; ") + PrintableLine(port.accessHint);
    return state.empty() ? "ready" : state;
}

}  // namespace

std::string PortListingText(const CProgramSettings& settings, const std::string& root) {
    std::string text = "Serial devices:\n";
    const std::vector<SerialPortInfo> ports = ListSerialPorts(root);
    // An empty scan still prints a line under the heading.
    if (ports.empty()) text += "  none found\n";
    for (const SerialPortInfo& port : ports) {
        text += "  " + Padded(PrintableLine(port.path), kPathColumn) + Identity(port) + "  [" +
                State(port) + "]\n";
        for (const std::string& name : port.stableNames) {
            text += "    " + PrintableLine(name) + "\n";
        }
    }

    text += "\nCOM names (settings " + PrintableLine(settings.FilePath()) + "):\n";
    for (int number = 1; number <= CProgramSettings::kComPortCount; ++number) {
        const std::string name = "COM" + std::to_string(number);
        const std::string path = settings.PortDevicePath(name);
        // The mark is added only when the settings give this number a device of their own; the
        // path comes from PortDevicePath either way.
        const bool set = !settings.ComDevice(number).empty();
        text += "  " + Padded(name, kComNameColumn) + Padded(PrintableLine(path), kPathColumn) +
                PortPresenceText(CheckSerialPort(path, root)) +
                (set ? "  (from the settings)" : "") + "\n";
    }
    return text;
}
