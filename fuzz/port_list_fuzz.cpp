// The port list on any text sysfs, a lock file and the kernel's lock table may hold: the input's
// fields (ended by zero bytes) become a UART's type, a USB adapter's identity and a lock file
// in a tree of this process's own, read through the real port list; and they go to the
// number, pid, lock-table and name-order readers directly.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/posix/kernel_text.h"
#include "platform/serial_ports.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsbDevice = "sys/devices/pci0000:00/0000:00:14.0/usb1/1-2";

// The files the fields go to, in order; the fields after them are read directly.
const char* const kFieldFiles[] = {
    "sys/class/tty/ttyS0/type",
    "sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/idVendor",
    "sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/idProduct",
    "sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/manufacturer",
    "sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/product",
    "sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/serial",
    "run/lock/LCK..ttyUSB0",
};

fs::path g_root;

void Write(const fs::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
}

// ttyS0 and ttyUSB0 (below a USB adapter), their device nodes and a stable name.
void MakeTree() {
    const fs::path tty = g_root / kUsbDevice / "1-2:1.0/tty/ttyUSB0";
    for (const fs::path& dir :
         {g_root / "sys/class/tty/ttyS0", tty, g_root / "run/lock", g_root / "dev/serial/by-id"}) {
        fs::create_directories(dir);
    }
    fs::create_symlink("../..", tty / "device");
    fs::create_symlink(fs::path("../../..") / kUsbDevice / "1-2:1.0/tty/ttyUSB0",
                       g_root / "sys/class/tty/ttyUSB0");
    fs::create_symlink("../../ttyUSB0", g_root / "dev/serial/by-id/usb-Maker_1-if00-port0");
    Write(g_root / "dev/ttyS0", "");
    Write(g_root / "dev/ttyUSB0", "");
}

std::vector<std::string_view> Fields(const uint8_t* data, size_t size) {
    std::vector<std::string_view> fields;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    for (size_t end; (end = input.find('\0', start)) != std::string_view::npos; start = end + 1) {
        fields.push_back(input.substr(start, end - start));
    }
    fields.push_back(input.substr(start));
    return fields;
}

void CheckLockTable(std::string_view table) {
    size_t start = 0;
    while (start <= table.size()) {
        const size_t end = std::min(table.find('\n', start), table.size());
        const std::string_view line = table.substr(start, end - start);
        if (const auto entry = ParseLockTableLine(line)) {
            FUZZ_CHECK(entry->pid > 0);
            FUZZ_CHECK(entry->kind.empty() ||
                       (entry->kind.data() >= line.data() &&
                        entry->kind.data() + entry->kind.size() <= line.data() + line.size()));
        }
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_root = fs::temp_directory_path() / ("orvane-fuzz-ports-" + std::to_string(getpid()));
    fs::remove_all(g_root);
    MakeTree();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string_view> fields = Fields(data, size);
    for (size_t i = 0; i < std::size(kFieldFiles); ++i) {
        Write(g_root / kFieldFiles[i], i < fields.size() ? fields[i] : std::string_view());
    }
    for (const SerialPortInfo& port : ListSerialPorts(g_root.string())) {
        FUZZ_CHECK(port.path == "/dev/ttyS0" || port.path == "/dev/ttyUSB0");
    }
    for (const std::string_view field : fields) {
        (void)SysfsNumber(field);
        if (const auto pid = ProcessIdText(field)) FUZZ_CHECK(*pid > 0);
        FUZZ_CHECK(!DeviceNameBefore(field, field));
    }
    if (fields.size() > std::size(kFieldFiles)) CheckLockTable(fields[std::size(kFieldFiles)]);
    // The order of device names is strict: never both ways at once.
    for (size_t i = 0; i + 1 < fields.size(); ++i) {
        FUZZ_CHECK(!(DeviceNameBefore(fields[i], fields[i + 1]) &&
                     DeviceNameBefore(fields[i + 1], fields[i])));
    }
    return 0;
}
