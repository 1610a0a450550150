/*
 * Finds the USB identity of a serial device by matching its resolved path against the system's
 * serial port list, then adds the first stable by-id name and a by-path entry leading to the same
 * device.
 */
#include "platform/port_usb_identity.h"

#include <filesystem>

#include "platform/serial_ports.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kByPathFolder = "/dev/serial/by-path";

// The device a path leads to, following links; the path as written when it leads nowhere.
fs::path Canonical(const fs::path& path) {
    std::error_code error;
    const fs::path canonical = fs::canonical(path, error);
    // If the path cannot be resolved, normalizing still lets "/dev/./ttyUSB0" equal
    // "/dev/ttyUSB0".
    return error ? path.lexically_normal() : canonical;
}

std::string ByPathName(const fs::path& device, const std::string& root) {
    std::error_code error;
    // A missing or unreadable folder sets error and ends the loop, giving empty text.
    for (fs::directory_iterator entry(root + kByPathFolder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (Canonical(entry->path()) == device) {
            // The returned name leaves out root.
            return std::string(kByPathFolder) + "/" + entry->path().filename().string();
        }
    }
    return "";
}

}  // namespace

std::optional<UsbIdentity> PortUsbIdentity(const std::string& path, const std::string& root) {
    const fs::path device = Canonical(root + path);
    for (const SerialPortInfo& port : ListSerialPorts(root)) {
        // Ports without USB data, or that lead to another device, are skipped; the first match
        // wins.
        if (!port.usb || Canonical(root + port.path) != device) continue;
        UsbIdentity usb{port.vendorId, port.productId, port.serialNumber, "", ""};
        // Only the first stable name is kept as byId.
        if (!port.stableNames.empty()) usb.byId = port.stableNames.front();
        usb.byPath = ByPathName(device, root);
        return usb;
    }
    return std::nullopt;
}
