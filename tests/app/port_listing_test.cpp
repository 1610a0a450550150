// The port list on a tree of its own: fake sysfs entries, device nodes, stable names and
// lock files, laid out as the kernel and udev lay them out.
#include "app/port_listing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/program_settings.h"
#include "platform/serial_ports.h"
#include "port_tree.h"
#include "temp_dir.h"

namespace {

class PortListingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PortTree tree(m_root.Path());
        tree.Uart("ttyS0", "4");
        tree.Uart("ttyS1", "0");                           // the kernel found no UART there
        tree.File("sys/class/tty/ttyS3/port", "0x2E8\n");  // no type, but a port base
        tree.Uart("ttyS10", "4");
        tree.Uart("ttyS11", "4");  // no device node: not listed
        tree.Adapter("ttyUSB0", "1-2", "0403", "6001", "FTDI", "FT232R USB UART", "A10KZP5Q");
        tree.Adapter("ttyACM0", "1-3", "2341", "0043", "", "Uno", "");
        tree.File("sys/class/tty/tty0/dev");  // a console, not a serial port
        for (const char* node :
             {"ttyS0", "ttyS1", "ttyS3", "ttyS10", "ttyUSB0", "ttyACM0", "tty0"}) {
            tree.File(std::string("dev/") + node);
        }
        tree.Link("dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZP5Q-if00-port0", "../../ttyUSB0");
        tree.Link("dev/serial/by-id/usb-dangling-if00", "../../ttyUSB7");
        // Held: the adapter by an advisory lock of this process, ttyS3 by a lock file.
        m_held = open(m_root.File("dev/ttyACM0").c_str(), O_RDONLY);
        ASSERT_EQ(flock(m_held, LOCK_EX | LOCK_NB), 0);
        tree.File("run/lock/LCK..ttyS3", "      " + std::to_string(getpid()) + "\n");
        m_settingsDir.Write("tree.INI", "[tree]\nCOM4=ttyUSB0\n");
    }
    void TearDown() override { close(m_held); }

    TempDir m_root;
    TempDir m_settingsDir;
    ScopedCurrentDir m_here{m_settingsDir.Path()};
    int m_held = -1;
};

TEST_F(PortListingTest, ListsDevicesWithHardwareAndWhatEachComNameStandsFor) {
    const std::string pid = std::to_string(getpid());
    EXPECT_EQ(PortListingText(CProgramSettings::Read("tree"), m_root.Path()),
              "Serial devices:\n"
              "  /dev/ttyACM0   USB 2341:0043 Uno  [in use by process " +
                  pid +
                  "]\n"
                  "  /dev/ttyS0     UART  [ready]\n"
                  "  /dev/ttyS3     UART  [in use by process " +
                  pid +
                  "]\n"
                  "  /dev/ttyS10    UART  [ready]\n"
                  "  /dev/ttyUSB0   USB 0403:6001 FTDI FT232R USB UART, serial A10KZP5Q  [ready]\n"
                  "    /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZP5Q-if00-port0\n"
                  "\n"
                  "COM names (settings " +
                  m_settingsDir.File("tree.INI") +
                  "):\n"
                  "  COM1    /dev/ttyS0     present\n"
                  "  COM2    /dev/ttyS1     no UART\n"
                  "  COM3    /dev/ttyS2     missing\n"
                  "  COM4    /dev/ttyUSB0   present  (from the settings)\n"
                  "  COM5    /dev/ttyS4     missing\n"
                  "  COM6    /dev/ttyS5     missing\n"
                  "  COM7    /dev/ttyS6     missing\n"
                  "  COM8    /dev/ttyS7     missing\n"
                  "  COM9    /dev/ttyS8     missing\n"
                  "  COM10   /dev/ttyS9     missing\n");
}

TEST(PortListing, WithoutADeviceTableNothingIsListedAndANodeCountsAsPresent) {
    TempDir root;
    PortTree(root.Path()).File("dev/ttyS4");
    EXPECT_TRUE(PortListingText(CProgramSettings("no-such-settings"), root.Path())
                    .starts_with("Serial devices:\n  none found\n"));
    EXPECT_EQ(CheckSerialPort("/dev/ttyS4", root.Path()), PortPresence::Present);
    EXPECT_EQ(CheckSerialPort("/dev/ttyS5", root.Path()), PortPresence::Missing);
}

// Device names and numbers come from drivers and udev rules: a run of digits too long for any
// number type, and sysfs or lock-file numbers that do not parse, are listed as they stand.
TEST(PortListing, NamesAndNumbersThatDoNotParseAreListedAsTheyAre) {
    TempDir root;
    PortTree tree(root.Path());
    const std::string longName = "ttyUSB99999999999999999999";
    tree.Adapter(longName, "1-4", "1a86", "7523", "", "USB Serial", "");
    tree.Adapter("ttyUSB7", "1-5", "1a86", "7523", "", "USB Serial", "");
    tree.Uart("ttyS0", "99999999999999999999999");  // past every number type: no UART
    tree.Uart("ttyS2", "0x");
    tree.Uart("ttyS99999999999999999999", "4");
    for (const std::string& node :
         {longName, std::string("ttyUSB7"), std::string("ttyS0"), std::string("ttyS2"),
          std::string("ttyS99999999999999999999"), std::string("rfcomm1x")}) {
        tree.File("dev/" + node);
    }
    tree.Link("dev/serial/by-id/bt-rfcomm1x", "../../rfcomm1x");
    tree.File("run/lock/LCK..ttyUSB7", "99999999999999999999999\n");
    tree.File("run/lock/LCK..rfcomm1x", "-1\n");

    std::vector<std::string> paths;
    for (const SerialPortInfo& port : ListSerialPorts(root.Path())) {
        paths.push_back(port.path);
        EXPECT_EQ(port.holderPid, 0) << port.path;
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"/dev/rfcomm1x", "/dev/ttyS99999999999999999999",
                                               "/dev/ttyUSB7", "/dev/" + longName}));
    EXPECT_NE(PortListingText(CProgramSettings("no-such-settings"), root.Path())
                  .find("  /dev/" + longName + " USB 1a86:7523 USB Serial  [ready]\n"),
              std::string::npos);
}

// A USB device chooses its own strings and a udev rule its names: none of their bytes reaches
// the person's terminal as a command.
TEST(PortListing, DeviceStringsAndNamesAreEscaped) {
    TempDir root;
    PortTree tree(root.Path());
    tree.Adapter("ttyUSB0", "1-2", "0403", "6001",
                 "\x1b]0;owned\x07"
                 "Evil",
                 "Re\rset\x1b"
                 "c",
                 "\x9b"
                 "31m\xe9");
    tree.File("dev/ttyUSB0");
    tree.Link("dev/serial/by-id/usb-\x1b[2J-if00", "../../ttyUSB0");
    const std::string text = PortListingText(CProgramSettings("no-such-settings"), root.Path());
    EXPECT_NE(text.find("  /dev/ttyUSB0   USB 0403:6001 \\x1B]0;owned\\x07Evil Re\\x0Dset\\x1Bc, "
                        "serial \\x9B31m\\xE9  [ready]\n"
                        "    /dev/serial/by-id/usb-\\x1B[2J-if00\n"),
              std::string::npos)
        << text;
    for (const char c : text) {
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << static_cast<int>(c);
    }
}

}  // namespace
