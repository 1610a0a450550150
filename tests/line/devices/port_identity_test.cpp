// The slot and folder names of ports, and two names for one device refused.
#include "line/devices/port_identity.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a temporary folder with three empty device files and a by-path folder. In it, one
// link points to ttyUSB0 by absolute path and one to ttyUSB1 by a relative path.
class PortIdentity : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(m_dir.File("by-path"));
        for (const char* device : {"ttyUSB0", "ttyUSB1", "ttyACM0"}) m_dir.Write(device, "");
        fs::create_symlink(m_dir.File("ttyUSB0"),
                           m_dir.File("by-path/pci-0000:00:14.0-usb-0:1.1:1.0-port0"));
        // The relative target is resolved from the link's own folder, so it reaches the ttyUSB1
        // next to by-path.
        fs::create_symlink("../ttyUSB1",
                           m_dir.File("by-path/pci-0000:00:14.0-usb-0:1.2:1.0-port0"));
    }
    // The temporary by-path folder is passed in place of the system one, so slots are looked up
    // only among the links made in SetUp.
    std::string Identify(const std::vector<std::string>& ports, std::vector<PortSlot>* slots) {
        return IdentifyPorts(ports, CProgramSettings("orvaneflash"), slots, m_dir.File("by-path"));
    }
    TempDir m_dir;
};

TEST_F(PortIdentity, TheUsbSocketNamesTheSlotWhereALinkLeadsToTheDevice) {
    std::vector<PortSlot> slots;
    // The three ports are a link itself, a device that a link leads to, and a device with no link.
    ASSERT_EQ(Identify({m_dir.File("by-path/pci-0000:00:14.0-usb-0:1.1:1.0-port0"),
                        m_dir.File("ttyUSB1"), m_dir.File("ttyACM0")},
                       &slots),
              "");
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_EQ(slots[0].slot, "pci-0000:00:14.0-usb-0:1.1:1.0-port0");
    // The folder name is the slot with every ':' turned into '_'.
    EXPECT_EQ(slots[0].folderName, "pci-0000_00_14.0-usb-0_1.1_1.0-port0");
    EXPECT_EQ(slots[1].slot, "pci-0000:00:14.0-usb-0:1.2:1.0-port0");  // found by its device
    EXPECT_EQ(slots[1].usb.byPath, m_dir.File("by-path/pci-0000:00:14.0-usb-0:1.2:1.0-port0"));
    EXPECT_EQ(slots[2].slot, m_dir.File("ttyACM0"));  // no link: the device as named
    EXPECT_EQ(slots[2].usb.byPath, "");
}

TEST_F(PortIdentity, OneDeviceUnderTwoNamesIsRefused) {
    std::vector<PortSlot> slots;
    // ttyUSB0 and the link to it resolve to the same file, so the two names must be refused
    // together.
    const std::string error = Identify(
        {m_dir.File("ttyUSB0"), m_dir.File("by-path/pci-0000:00:14.0-usb-0:1.1:1.0-port0")},
        &slots);
    EXPECT_NE(error.find("are one device"), std::string::npos) << error;
}

TEST_F(PortIdentity, NamesUnderDevLoseTheirFolderAndFolderNamesStayApart) {
    std::vector<PortSlot> slots;
    // None of these names exist as files, yet identifying them still succeeds.
    ASSERT_EQ(IdentifyPorts({"ttyS0", "/dev/pts/7", "COM2"}, CProgramSettings("orvaneflash"),
                            &slots, m_dir.File("by-path")),
              "");
    EXPECT_EQ(slots[0].slot, "ttyS0");
    EXPECT_EQ(slots[1].slot, "pts/7");
    EXPECT_EQ(slots[1].folderName, "pts_7");
    EXPECT_EQ(slots[2].device, "/dev/ttyS1");
    std::vector<PortSlot> alike;
    m_dir.Write("a b", "");
    m_dir.Write("a_b", "");
    ASSERT_EQ(Identify({m_dir.File("a b"), m_dir.File("a_b")}, &alike), "");
    // "a b" and "a_b" both make the folder name "a_b", so the second gets "-2" appended to stay
    // apart.
    EXPECT_EQ(alike[1].folderName, alike[0].folderName + "-2");
    // A link outside /dev: the device's name, the port as given.
    std::vector<PortSlot> linked;
    std::filesystem::create_symlink("/dev/null", m_dir.File("bench-port"));
    ASSERT_EQ(Identify({m_dir.File("bench-port")}, &linked), "");
    // The slot takes the link target's name, while port keeps the path as given.
    EXPECT_EQ(linked[0].slot, "null");
    EXPECT_EQ(linked[0].port, m_dir.File("bench-port"));
    // ".." would lead out of a folder if used as a name, so it is expected to gain the "port"
    // prefix.
    EXPECT_EQ(FileSafeName(".."), "port..");
    EXPECT_EQ(FileSafeName("a/b c"), "a_b_c");
}

}  // namespace
