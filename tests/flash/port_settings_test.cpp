// The port's device and baud rate as the settings file gives them, with a settings file in
// a scratch current directory, and the link opened with them on a pseudo-terminal.

#include "flash/port_settings.h"

#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "link/serial_link.h"
#include "platform/settings_file.h"
#include "pty_pair.h"

namespace {

// The name chooses both the settings file, kAppName plus ".INI" in the current directory, and the
// section header that WriteSettings puts first, so the keys it writes sit in that section.
constexpr const char* kAppName = "OrvaneLinkTest";

// Each test runs with the current directory moved to a fresh directory named by the process id. A
// settings file written there is the one CSettingsFile(kAppName) finds, and a test that writes
// none sees no settings file.
class InScratchDirectory : public testing::Test {
  protected:
    void SetUp() override {
        m_previous = std::filesystem::current_path();
        m_directory = std::filesystem::path(testing::TempDir()) /
                      ("port_settings_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_directory);
        std::filesystem::current_path(m_directory);
    }
    void TearDown() override {
        // The former directory is restored before the scratch directory is removed, so the process
        // is not left in a directory that no longer exists.
        std::filesystem::current_path(m_previous);
        std::filesystem::remove_all(m_directory);
    }
    void WriteSettings(const std::string& body) {
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before any CSettingsFile is built.
        std::ofstream(std::string(kAppName) + ".INI") << "[" << kAppName << "]\n" << body;
    }

  private:
    std::filesystem::path m_previous;
    std::filesystem::path m_directory;
};

TEST_F(InScratchDirectory, ComKeysOfTheSettingsNameDevices) {
    // The keys cover an upper-case key with a full path, a lower-case key with spaces and a bare
    // device name that gets "/dev/" in front, and an empty value. The expected paths show that a
    // port with no usable entry falls back to a default, with COM1 giving /dev/ttyS0 and COM5
    // giving /dev/ttyS4.
    WriteSettings("COM3=/dev/ttyUSB7\ncom4 = ttyACM0\nCOM5=\n");
    const CSettingsFile settings(kAppName);
    const std::pair<const char*, const char*> cases[] = {
        {"COM1", "/dev/ttyS0"},
        {"COM3", "/dev/ttyUSB7"},
        {"COM4", "/dev/ttyACM0"},
        {"COM5", "/dev/ttyS4"},  // an empty value names nothing
    };
    for (const auto& [name, path] : cases)
        EXPECT_EQ(SettingsPortPath(name, settings), path) << name;
}

// No settings file is written, so the baud rate can only come from the default.
TEST_F(InScratchDirectory, WithoutASettingThePortRunsAt38400) {
    CPtyPair pty;
    const CSettingsFile settings(kAppName);
    CSerialLink link(pty.SlavePath(), SettingsBaudRate(settings), nullptr, nullptr);

    ASSERT_TRUE(link.IsOpen()) << link.LastOpenFailure().reason;
    termios applied{};
    ASSERT_EQ(tcgetattr(pty.Slave(), &applied), 0);
    EXPECT_EQ(cfgetospeed(&applied), static_cast<speed_t>(B38400));
}

TEST_F(InScratchDirectory, TheBaudRateSettingIsReadLikeAtoi) {
    CPtyPair pty;
    // The leading space and the trailing word are there because the value is read as atoi reads
    // it: leading blanks are skipped and reading stops at the first non-digit, giving 57600.
    WriteSettings("BaudRate= 57600 baud\n");
    CSerialLink link(pty.SlavePath(), SettingsBaudRate(CSettingsFile(kAppName)), nullptr, nullptr);

    ASSERT_TRUE(link.IsOpen()) << link.LastOpenFailure().reason;
    termios applied{};
    ASSERT_EQ(tcgetattr(pty.Slave(), &applied), 0);
    EXPECT_EQ(cfgetospeed(&applied), static_cast<speed_t>(B57600));
}

TEST_F(InScratchDirectory, ABaudRateWithoutDigitsFailsTheOpen) {
    CPtyPair pty;
    // "fast" has no leading digits, so no usable rate comes from it. The test expects the open to
    // fail with EINVAL rather than fall back to 38400.
    WriteSettings("BaudRate=fast\n");
    CSerialLink link(pty.SlavePath(), SettingsBaudRate(CSettingsFile(kAppName)), nullptr, nullptr);

    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(link.LastOsError(), std::errc::invalid_argument);
}

}  // namespace
