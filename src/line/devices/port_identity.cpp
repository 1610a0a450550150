/*
 * Builds one slot per given port. Each port's device is resolved through links, and a port leading
 * to a device already named is refused. The slot takes a by-path link's name when one leads to the
 * device, and each slot gets a folder name unique among the slots. USB identity is filled in
 * separately by matching canonical devices against the platform's serial port list.
 */
#include "line/devices/port_identity.h"

#include <filesystem>
#include <map>
#include <set>

#include "platform/serial_ports.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDevFolder = "/dev/";

// A port written inside the by-path folder is its own name there. Otherwise the first entry
// resolving to the same device gives the name. An unreadable folder or no match gives "", which
// leaves the caller with the /dev name.
std::string ByPathName(const std::string& port, const std::string& canonical,
                       const std::string& byPathFolder) {
    const fs::path given(port);
    if (given.parent_path() == fs::path(byPathFolder)) return given.filename().string();
    std::error_code error;
    for (fs::directory_iterator entry(byPathFolder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (CanonicalDevice(entry->path().string()) == canonical) {
            return entry->path().filename().string();
        }
    }
    return "";
}

// For example "/dev/ttyUSB0" gives "ttyUSB0", while a device outside /dev keeps its full path.
std::string UnderDev(const std::string& device) {
    return device.starts_with(kDevFolder) ? device.substr(std::string(kDevFolder).size()) : device;
}

}  // namespace

std::string FileSafeName(const std::string& name) {
    std::string safe;
    for (char c : name) {
        // Each byte outside this set becomes '_', including every byte of a multibyte character.
        // So "a b:c" gives "a_b_c", and ".." gives "port..".
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        safe += kept ? c : '_';
    }
    if (safe.empty() || safe.front() == '.') safe.insert(0, "port");  // never "." or ".."
    return safe;
}

std::string IdentifyPorts(const std::vector<std::string>& ports, const CProgramSettings& settings,
                          std::vector<PortSlot>* slots, const std::string& byPathFolder) {
    std::map<std::string, std::string> portOfDevice;
    std::set<std::string> folders;
    for (const std::string& port : ports) {
        PortSlot slot;
        slot.port = port;
        slot.device = settings.PortDevicePath(port);
        const std::string canonical = CanonicalDevice(slot.device);
        // The key is the canonical device, so two different links to one device collide here as
        // well.
        const auto [earlier, isNew] = portOfDevice.emplace(canonical, port);
        if (!isNew) {
            return "the ports " + earlier->second + " and " + port + " are one device, " +
                   canonical + "; name each port once";
        }
        const std::string byPath = ByPathName(port, canonical, byPathFolder);
        // A link outside /dev is filed under the device it leads to, as the device's name.
        slot.slot = byPath.empty() ? UnderDev(canonical) : byPath;
        if (!byPath.empty()) slot.usb.byPath = byPathFolder + "/" + byPath;
        std::string folder = FileSafeName(slot.slot);
        // Clashes that appear only after sanitising get a number: slots "a:b" and "a_b" get the
        // folders "a_b" and "a_b-2".
        for (int n = 2; !folders.insert(folder).second; ++n) {
            folder = FileSafeName(slot.slot) + "-" + std::to_string(n);
        }
        slot.folderName = folder;
        slots->push_back(std::move(slot));
    }
    return "";
}

std::string CanonicalDevice(const std::string& path) {
    std::error_code error;
    const fs::path canonical = fs::canonical(path, error);
    // A path that cannot be resolved falls back to its lexically normal form, so "/dev/./x" still
    // compares equal to "/dev/x".
    return error ? fs::path(path).lexically_normal().string() : canonical.string();
}

void AddUsbIdentities(std::vector<PortSlot>* slots) {
    const std::vector<SerialPortInfo> known = ListSerialPorts();
    for (PortSlot& slot : *slots) {
        const std::string canonical = CanonicalDevice(slot.device);
        for (const SerialPortInfo& info : known) {
            // When several USB entries resolve to the slot's device, the last one's fields stand.
            if (!info.usb || CanonicalDevice(info.path) != canonical) continue;
            slot.usb.vendorId = info.vendorId;
            slot.usb.productId = info.productId;
            slot.usb.serial = info.serialNumber;
            if (!info.stableNames.empty()) slot.usb.byId = info.stableNames.front();
        }
    }
}

UsbIdentity UsbIdentityOf(const std::string& device) {
    // Reuses AddUsbIdentities with a one-slot vector, so the result keeps default fields when no
    // entry matches.
    std::vector<PortSlot> one(1);
    one[0].device = device;
    AddUsbIdentities(&one);
    return one[0].usb;
}
