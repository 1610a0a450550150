// Port names and the settings that open the port, with a settings file in a scratch
// current directory.

#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "link/serial_link.h"
#include "platform/settings_file.h"
#include "pty_pair.h"

namespace {

// Serves as the settings file's stem and as its section name, as WriteSettings shows.
constexpr const char* kAppName = "OrvaneLinkTest";

class InScratchDirectory : public testing::Test {
  protected:
    void SetUp() override {
        // The previous working directory is saved so TearDown can step back out before deleting
        // the scratch one. The directory name carries the process id.
        m_previous = std::filesystem::current_path();
        m_directory = std::filesystem::path(testing::TempDir()) /
                      ("link_settings_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_directory);
        std::filesystem::current_path(m_directory);
    }
    void TearDown() override {
        // Leave the directory before removing it, so the process never sits in a directory that no
        // longer exists.
        std::filesystem::current_path(m_previous);
        std::filesystem::remove_all(m_directory);
    }
    void WriteSettings(const std::string& body) {
        // Writes <kAppName>.INI under a [kAppName] header. The temporary stream closes at the end
        // of the statement, so the file is complete before a CSettingsFile reads it.
        std::ofstream(std::string(kAppName) + ".INI") << "[" << kAppName << "]\n" << body;
    }

  private:
    std::filesystem::path m_previous;
    std::filesystem::path m_directory;
};

TEST_F(InScratchDirectory, PortNamesResolveToDevicePaths) {
    // "com4 = ttyACM0" shows that keys match without regard to case and that blanks around '=' are
    // dropped. A value without a slash gets /dev/ put in front.
    WriteSettings("COM3=/dev/ttyUSB7\ncom4 = ttyACM0\n");
    const CSettingsFile settings(kAppName);
    // COMn with no setting maps to /dev/ttyS(n-1), so COM1 is ttyS0 and COM10 is ttyS9. Names
    // containing a slash pass through unchanged. COM0 and COMX fall back to /dev/ plus the name.
    const std::pair<const char*, const char*> cases[] = {
        {"COM1", "/dev/ttyS0"},     {"COM10", "/dev/ttyS9"},
        {"com2", "/dev/ttyS1"},     {"COM3", "/dev/ttyUSB7"},
        {"COM4", "/dev/ttyACM0"},   {"ttyUSB0", "/dev/ttyUSB0"},
        {"/tmp/port", "/tmp/port"}, {"./relative/port", "./relative/port"},
        {"COM0", "/dev/COM0"},      {"COMX", "/dev/COMX"},
    };
    for (const auto& [name, path] : cases) EXPECT_EQ(ResolvePortPath(name, settings), path) << name;
}

TEST_F(InScratchDirectory, WithoutASettingThePortRunsAt38400) {
    CPtyPair pty;
    // The fresh scratch directory holds no settings file, so the default rate applies.
    const CSettingsFile settings(kAppName);
    CSerialLink link(pty.SlavePath(), nullptr, nullptr, settings);

    ASSERT_TRUE(link.IsOpen()) << link.LastOpenFailure().reason;
    termios applied{};
    ASSERT_EQ(tcgetattr(pty.Slave(), &applied), 0);
    EXPECT_EQ(cfgetospeed(&applied), static_cast<speed_t>(B38400));
}

TEST_F(InScratchDirectory, TheBaudRateSettingIsReadLikeAtoi) {
    CPtyPair pty;
    // Leading blanks are skipped, the digits are taken and the trailing word is ignored, giving
    // 57600.
    WriteSettings("BaudRate= 57600 baud\n");
    CSerialLink link(pty.SlavePath(), nullptr, nullptr, CSettingsFile(kAppName));

    ASSERT_TRUE(link.IsOpen()) << link.LastOpenFailure().reason;
    termios applied{};
    ASSERT_EQ(tcgetattr(pty.Slave(), &applied), 0);
    EXPECT_EQ(cfgetospeed(&applied), static_cast<speed_t>(B57600));
}

TEST_F(InScratchDirectory, ABaudRateWithoutDigitsFailsTheOpen) {
    CPtyPair pty;
    // No digits read as 0, which is not a settable rate, so the open fails with EINVAL as its
    // status.
    WriteSettings("BaudRate=fast\n");
    CSerialLink link(pty.SlavePath(), nullptr, nullptr, CSettingsFile(kAppName));

    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(link.GetStatus(), EINVAL);
}

}  // namespace
