// Serial devices from sysfs: /sys/class/tty names every tty the kernel knows, its "device"
// link leads up to the USB device with its identity, and a ttyS entry tells by its UART
// type whether a port is really there. /dev/serial/by-id holds the names that stay put
// when adapters are plugged in another order.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/permission_advice.h"
#include "platform/posix/port_holder.h"
#include "platform/serial_ports.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kTtyClass = "/sys/class/tty";
constexpr const char* kSysfs = "/sys";
constexpr const char* kDevices = "/dev";
constexpr const char* kStableNames = "/dev/serial/by-id";
constexpr const char* kLockDirectories[] = {"/run/lock", "/var/lock"};
constexpr const char* kUartPrefix = "ttyS";
constexpr const char* kAdapterPrefixes[] = {"ttyUSB", "ttyACM"};

std::string FirstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    return line;
}

// prefix followed by one or more digits.
bool HasNumberedName(const std::string& name, const std::string& prefix) {
    if (!name.starts_with(prefix) || name.size() == prefix.size()) return false;
    return std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

bool IsAdapterName(const std::string& name) {
    return std::any_of(std::begin(kAdapterPrefixes), std::end(kAdapterPrefixes),
                       [&](const char* prefix) { return HasNumberedName(name, prefix); });
}

// A number in sysfs ("4", "0x3F8"); 0 when it is missing or unreadable.
unsigned long SysfsNumber(const fs::path& file) {
    const std::string text = FirstLine(file);
    return text.empty() ? 0 : std::strtoul(text.c_str(), nullptr, 0);
}

// The kernel keeps ttyS entries for ports it never found; their UART type is 0 ("unknown").
bool HasUart(const fs::path& entry) {
    std::error_code error;
    if (fs::exists(entry / "type", error)) return SysfsNumber(entry / "type") != 0;
    return SysfsNumber(entry / "port") != 0 || SysfsNumber(entry / "iomem_base") != 0;
}

// Natural order: ttyS2 before ttyS10, and the kinds apart.
bool NameOrder(const std::string& a, const std::string& b) {
    const size_t aDigits = a.find_first_of("0123456789");
    const size_t bDigits = b.find_first_of("0123456789");
    const std::string aStem = a.substr(0, aDigits);
    const std::string bStem = b.substr(0, bDigits);
    if (aStem != bStem) return aStem < bStem;
    const unsigned long aNumber = aDigits == std::string::npos ? 0 : std::stoul(a.substr(aDigits));
    const unsigned long bNumber = bDigits == std::string::npos ? 0 : std::stoul(b.substr(bDigits));
    return aNumber != bNumber ? aNumber < bNumber : a < b;
}

// The USB device above a tty's device node carries the identity.
void ReadUsbIdentity(const fs::path& ttyEntry, const fs::path& sysfsRoot, SerialPortInfo& port) {
    std::error_code error;
    fs::path dir = fs::canonical(ttyEntry / "device", error);
    if (error) return;
    const fs::path top = fs::weakly_canonical(sysfsRoot, error);
    for (; dir.has_relative_path() && dir != top && dir.string().starts_with(top.string());
         dir = dir.parent_path()) {
        if (!fs::exists(dir / "idVendor", error)) continue;
        port.usb = true;
        port.vendorId = FirstLine(dir / "idVendor");
        port.productId = FirstLine(dir / "idProduct");
        port.manufacturer = FirstLine(dir / "manufacturer");
        port.product = FirstLine(dir / "product");
        port.serialNumber = FirstLine(dir / "serial");
        return;
    }
}

// A UUCP-style lock file ("LCK..ttyUSB0") that names a living process.
int LockFileHolder(const std::string& root, const std::string& name) {
    for (const char* dir : kLockDirectories) {
        const std::string text = FirstLine(root + dir + "/LCK.." + name);
        const long pid = std::strtol(text.c_str(), nullptr, 10);
        if (pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)) {
            return static_cast<int>(pid);
        }
    }
    return 0;
}

void CheckAccess(const std::string& root, SerialPortInfo& port) {
    const std::string node = root + port.path;
    port.accessible = access(node.c_str(), R_OK | W_OK) == 0;
    if (!port.accessible) port.accessHint = DevicePermissionHint(node);
    port.holderPid = static_cast<int>(FindPortHolder(node));
    if (port.holderPid == 0) port.holderPid = LockFileHolder(root, fs::path(port.path).filename());
}

// Device names from the tty class that stand for hardware, with their sysfs entries.
std::map<std::string, fs::path> HardwareTtys(const std::string& root) {
    std::map<std::string, fs::path> found;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(root + kTtyClass, error)) {
        const std::string name = entry.path().filename();
        const bool wanted =
            IsAdapterName(name) || (HasNumberedName(name, kUartPrefix) && HasUart(entry.path()));
        if (wanted) found[name] = entry.path();
    }
    return found;
}

// Stable names by the device name they lead to.
std::map<std::string, std::vector<std::string>> StableNames(const std::string& root) {
    std::map<std::string, std::vector<std::string>> names;
    std::error_code error;
    const fs::path devices = fs::weakly_canonical(root + kDevices, error);
    for (const fs::directory_entry& entry : fs::directory_iterator(root + kStableNames, error)) {
        std::error_code linkError;
        const fs::path target = fs::canonical(entry.path(), linkError);
        if (linkError || target.parent_path() != devices) continue;
        names[target.filename()].push_back(std::string(kStableNames) + "/" +
                                           entry.path().filename().string());
    }
    for (auto& [name, list] : names) std::sort(list.begin(), list.end());
    return names;
}

}  // namespace

std::vector<SerialPortInfo> ListSerialPorts(const std::string& root) {
    std::map<std::string, fs::path> ttys = HardwareTtys(root);
    const std::map<std::string, std::vector<std::string>> stable = StableNames(root);
    // Adapters of other kinds show through their stable names.
    for (const auto& [name, links] : stable) {
        if (!ttys.contains(name)) ttys[name] = fs::path(root + kTtyClass) / name;
    }
    std::vector<std::string> names;
    for (const auto& [name, entry] : ttys) names.push_back(name);
    std::sort(names.begin(), names.end(), NameOrder);

    std::vector<SerialPortInfo> ports;
    for (const std::string& name : names) {
        SerialPortInfo port;
        port.path = std::string(kDevices) + "/" + name;
        std::error_code error;
        if (!fs::exists(root + port.path, error)) continue;
        if (const auto links = stable.find(name); links != stable.end()) {
            port.stableNames = links->second;
        }
        ReadUsbIdentity(ttys[name], root + kSysfs, port);
        CheckAccess(root, port);
        ports.push_back(std::move(port));
    }
    return ports;
}

PortPresence CheckSerialPort(const std::string& path, const std::string& root) {
    std::error_code error;
    if (!fs::exists(root + path, error)) return PortPresence::Missing;
    const fs::path node = fs::canonical(root + path, error);
    const std::string name = error ? fs::path(path).filename().string() : node.filename().string();
    if (!HasNumberedName(name, kUartPrefix)) return PortPresence::Present;
    if (!fs::is_directory(root + kTtyClass, error)) return PortPresence::Present;
    const fs::path entry = fs::path(root + kTtyClass) / name;
    if (!fs::exists(entry, error) || !HasUart(entry)) return PortPresence::NoUart;
    return PortPresence::Present;
}
