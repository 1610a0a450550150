/*
 * Checks how the program name is taken from a path, and how the application settings are read from
 * an INI file, with built-in defaults when the file is missing. Each settings test runs in its own
 * temporary current directory, so the file a test writes is the only one a read can find.
 */
#include "app/app_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "app/app_name.h"
#include "temp_dir.h"

namespace {

// Only the last dot in the file name starts an extension, and a leading dot does not. An empty
// path, or one ending in a separator, gives the default name.
TEST(AppName, IsTheFileNameWithoutDirectoryAndExtension) {
    EXPECT_EQ(AppNameFromPath("/usr/local/bin/orvaneflash"), "orvaneflash");
    EXPECT_EQ(AppNameFromPath("./Other.EXE"), "Other");
    EXPECT_EQ(AppNameFromPath("my.flash.tool"), "my.flash");
    EXPECT_EQ(AppNameFromPath("/opt/tools.d/Other"), "Other");  // a dot in the directory
    EXPECT_EQ(AppNameFromPath(".hidden"), ".hidden");
    EXPECT_EQ(AppNameFromPath(""), "orvaneflash");
    EXPECT_EQ(AppNameFromPath("/bin/"), "orvaneflash");
}

// Runs each test inside a fresh current directory.
class AppSettingsTest : public ::testing::Test {
  protected:
    void WriteIni(const std::string& content) { m_dir.Write("Flash.INI", content); }

    TempDir m_dir;
    // Declared after m_dir so the directory exists before it becomes current. Members are
    // destroyed in reverse order, so the previous directory is restored before the temporary one
    // is removed.
    ScopedCurrentDir m_here{m_dir.Path()};
};

TEST_F(AppSettingsTest, MissingFileGivesTheBuiltInDefaults) {
    const AppSettings settings = ReadAppSettings(CSettingsFile("Flash"));
    EXPECT_EQ(settings.algorithmFile, "flash.bin");
    EXPECT_EQ(settings.imageFile, "source.bin");
    EXPECT_EQ(settings.blockSize, 32768);
    EXPECT_EQ(settings.baseAddress, 16777216);
}

TEST_F(AppSettingsTest, FourKeysAreReadFromTheAppSection) {
    WriteIni("[Flash]\nAlgorithm=algo.bin\nImage=image.bin\nBlockSize=4096\nBaseAddress=256\n");
    const AppSettings settings = ReadAppSettings(CSettingsFile("Flash"));
    EXPECT_EQ(settings.algorithmFile, "algo.bin");
    EXPECT_EQ(settings.imageFile, "image.bin");
    EXPECT_EQ(settings.blockSize, 4096);
    EXPECT_EQ(settings.baseAddress, 256);
}

// Writes 1100 characters to show that a long value is cut rather than refused.
TEST_F(AppSettingsTest, FileNamesAreCutTo1023Characters) {
    WriteIni("[Flash]\nImage=" + std::string(1100, 'i') + "\n");
    EXPECT_EQ(ReadAppSettings(CSettingsFile("Flash")).imageFile, std::string(1023, 'i'));
}

TEST_F(AppSettingsTest, UnusableBlockSizeIsKeptForTheFlashRunToRefuse) {
    // A zero, negative or non-numeric value is kept instead of falling back to the default. Text
    // that is not a number reads as 0, as the "none" case shows.
    const std::pair<const char*, int32_t> cases[] = {{"0", 0}, {"-4096", -4096}, {"none", 0}};
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        WriteIni(std::string("[Flash]\nBlockSize=") + value + "\n");
        EXPECT_EQ(ReadAppSettings(CSettingsFile("Flash")).blockSize, expected);
    }
}

}  // namespace
