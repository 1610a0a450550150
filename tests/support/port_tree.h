#pragma once
// A machine's serial devices as a tree of its own: fake sysfs entries, device nodes and
// stable names, laid out as the kernel and udev lay them out, for ListSerialPorts(root).

#include <filesystem>
#include <fstream>
#include <string>

inline constexpr const char* kUsbBus = "sys/devices/pci0000:00/0000:00:14.0/usb1";

class PortTree {
  public:
    explicit PortTree(const std::string& root) : m_root(root) {}

    void File(const std::string& path, const std::string& content = "") {
        std::filesystem::create_directories((m_root / path).parent_path());
        std::ofstream(m_root / path) << content;
    }
    void Link(const std::string& path, const std::string& target) {
        std::filesystem::create_directories((m_root / path).parent_path());
        std::filesystem::create_symlink(target, m_root / path);
    }
    // A UART port: its class entry with the kernel's UART type (0: none found).
    void Uart(const std::string& name, const std::string& type) {
        File("sys/class/tty/" + name + "/type", type + "\n");
    }
    // A USB adapter: the USB device with its identity, the tty below its interface, and the
    // class entry leading there, as relative links like the kernel's.
    void Adapter(const std::string& name, const std::string& usbPort, const std::string& vendor,
                 const std::string& productId, const std::string& maker, const std::string& product,
                 const std::string& serial) {
        const std::string device = std::string(kUsbBus) + "/" + usbPort;
        File(device + "/idVendor", vendor + "\n");
        File(device + "/idProduct", productId + "\n");
        if (!maker.empty()) File(device + "/manufacturer", maker + "\n");
        File(device + "/product", product + "\n");
        if (!serial.empty()) File(device + "/serial", serial + "\n");
        const std::string interface = device + "/" + usbPort + ":1.0";
        const std::string tty = interface + "/tty/" + name;
        std::filesystem::create_directories(m_root / tty);
        Link(tty + "/device", "../..");
        Link("sys/class/tty/" + name, "../../../" + tty);
    }

  private:
    std::filesystem::path m_root;
};
