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
#include "platform/posix/kernel_text.h"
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

// A number in sysfs ("4", "0x3F8"); 0 when it is missing or does not parse.
uint64_t SysfsFileNumber(const fs::path& file) { return SysfsNumber(FirstLine(file)).value_or(0); }

// The kernel keeps ttyS entries for ports it never found; their UART type is 0 ("unknown").
bool HasUart(const fs::path& entry) {
    std::error_code error;
    if (fs::exists(entry / "type", error)) return SysfsFileNumber(entry / "type") != 0;
    return SysfsFileNumber(entry / "port") != 0 || SysfsFileNumber(entry / "iomem_base") != 0;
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
        const std::optional<pid_t> pid = ProcessIdText(FirstLine(root + dir + "/LCK.." + name));
        if (pid && (kill(*pid, 0) == 0 || errno == EPERM)) return *pid;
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
    names.reserve(ttys.size());
    for (const auto& [name, entry] : ttys) names.push_back(name);
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return DeviceNameBefore(a, b); });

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
