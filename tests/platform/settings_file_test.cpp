/*
 * Tests CSettingsFile, which reads values from the section named after the app in the app's .INI
 * file in the current directory. Each call builds the path and reads the file again, so a change
 * to the file or to the current directory is seen at the next call. Names match in any case,
 * values are trimmed, and the first section and key of a name win. Strings are cut to the buffer,
 * and integers are read by sign, optional base prefix and digits. Overlong lines, content past 1
 * MiB and files that are not regular are skipped, and Ignored() says so.
 */
#include "platform/settings_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include "temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

// Larger than any value in these tests, so no string is cut unless a test passes a smaller size.
constexpr size_t kBuffer = 1024;

class SettingsFileTest : public ::testing::Test {
  protected:
    TempDir m_dir;
    // Built after m_dir, so each test reads in its own fresh folder, and the earlier directory is
    // current again when the test ends.
    ScopedCurrentDir m_here{m_dir.Path()};
};

// The same object is kept while the file is written after it, and its later reads see the new
// content.
TEST_F(SettingsFileTest, MissingFileSectionOrKeyGivesTheDefault) {
    const CSettingsFile settings("Flash");
    EXPECT_EQ(settings.GetString("Image", "source.bin", kBuffer), "source.bin");
    EXPECT_EQ(settings.GetInt("BlockSize", 32768), 32768);

    // Image in another section does not count, so it falls back to its default while Algorithm in
    // [Flash] is found.
    m_dir.Write("Flash.INI", "[Elsewhere]\nImage=x.bin\n[Flash]\nAlgorithm=a.bin\n");
    EXPECT_EQ(settings.GetString("Image", "source.bin", kBuffer), "source.bin");
    EXPECT_EQ(settings.GetInt("BaseAddress", 16777216), 16777216);
    EXPECT_EQ(settings.GetString("Algorithm", "flash.bin", kBuffer), "a.bin");
}

TEST_F(SettingsFileTest, FileIsNamedAfterTheAppInTheCurrentDirectory) {
    const CSettingsFile settings("Flash");
    // Compared as paths: on Windows the separators may differ.
    EXPECT_EQ(std::filesystem::path(settings.Path()),
              std::filesystem::path(m_dir.File("Flash.INI")));

    // Each read builds the path afresh: a later change of directory is followed.
    TempDir other;
    other.Write("Flash.INI", "[Flash]\nImage=other.bin\n");
    ScopedCurrentDir there(other.Path());
    EXPECT_EQ(std::filesystem::path(settings.Path()),
              std::filesystem::path(other.File("Flash.INI")));
    EXPECT_EQ(settings.GetString("Image", "source.bin", kBuffer), "other.bin");
}

TEST_F(SettingsFileTest, AnotherAppNameReadsItsOwnFileAndSection) {
    m_dir.Write("Flash.INI", "[Flash]\nImage=flash.img\n[Other]\nImage=wrong.img\n");
    m_dir.Write("Other.INI", "[Flash]\nImage=wrong.img\n[Other]\nImage=other.img\n");
    EXPECT_EQ(CSettingsFile("Flash").GetString("Image", "", kBuffer), "flash.img");
    EXPECT_EQ(CSettingsFile("Other").GetString("Image", "", kBuffer), "other.img");
}

// Lines beginning with ';' are comments even after blanks, CR before LF is dropped, and blanks
// inside a value stay.
TEST_F(SettingsFileTest, NamesIgnoreCaseAndBlanksAroundNamesAndValuesAreTrimmed) {
    m_dir.Write("Flash.INI",
                "; BlockSize=1 is a comment\r\n"
                "  [ fLASH ]  \r\n"
                "   ; Image=commented.bin\r\n"
                "  IMAGE  =   my image.bin   \r\n"
                "blocksize\t=\t4096\r\n");
    const CSettingsFile settings("Flash");
    EXPECT_EQ(settings.GetString("image", "", kBuffer), "my image.bin");
    EXPECT_EQ(settings.GetInt("BlockSize", 0), 4096);
}

// The size counts a terminating character, so a size of 5 keeps four; the default is cut the same
// way.
TEST_F(SettingsFileTest, ValueIsCutToTheBuffer) {
    m_dir.Write("Flash.INI", "[Flash]\nImage=abcdefgh\n");
    const CSettingsFile settings("Flash");
    EXPECT_EQ(settings.GetString("Image", "", 5), "abcd");
    EXPECT_EQ(settings.GetString("Missing", "defaults", 5), "defa");
}

// Only the first [Flash] section is read, so BlockSize in the second takes its default, and of two
// Image lines the first wins.
TEST_F(SettingsFileTest, FirstSectionAndFirstKeyOfAName) {
    m_dir.Write("Flash.INI", "[Flash]\nImage=first.bin\nImage=second.bin\n[Flash]\nBlockSize=7\n");
    const CSettingsFile settings("Flash");
    EXPECT_EQ(settings.GetString("Image", "", kBuffer), "first.bin");
    EXPECT_EQ(settings.GetInt("BlockSize", 32768), 32768);
}

// The lower-case prefixes 0x, 0b and 0o select base 16, 2 and 8. A leading zero alone does not
// select octal, since "08" is 8. A sign may come before a prefix, quotes around the digits are
// skipped, and a bare "0x" reads 0.
TEST_F(SettingsFileTest, IntegersReadSignThenDigitsUpToTheFirstOtherCharacter) {
    struct Case {
        const char* text;
        int32_t value;
    };
    const Case cases[] = {
        {"4096", 4096},
        {"+7", 7},
        {"-12", -12},
        {"12abc", 12},
        {"abc", 0},
        {"0x8000", 32768},
        {"0X1000000", 0},  // only a lower-case prefix selects a
                           // base
        {"0b101", 5},
        {"0o17", 15},
        {"\"64\"", 64},
        {"-0x10", -16},
        {"0x", 0},
        {"08", 8},
        {"1 2", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        m_dir.Write("Flash.INI", std::string("[Flash]\nBlockSize=") + c.text + "\n");
        EXPECT_EQ(CSettingsFile("Flash").GetInt("BlockSize", -1), c.value);
    }
}

}  // namespace

namespace {

// A line over 4096 characters is skipped alone, and later lines are still read. Of a file over
// 1048576 bytes only that many bytes are read, so a key past them takes its default. Ignored
// describes the latest read, and it is empty again after a small file.
TEST_F(SettingsFileTest, OverlongLinesAndWhatLiesPastTheSizeLimitAreIgnoredAndSaid) {
    const CSettingsFile settings("Flash");
    m_dir.Write("Flash.INI", "[Flash]\nImage=" + std::string(5000, 'x') + "\nAlgorithm=a.bin\n");
    EXPECT_EQ(settings.GetString("Image", "source.bin", kBuffer), "source.bin");
    EXPECT_EQ(settings.GetString("Algorithm", "flash.bin", kBuffer), "a.bin");
    EXPECT_EQ(settings.Ignored(), "1 line(s) longer than 4096 characters were ignored");

    const std::string filler = "; " + std::string(1000, '-') + "\n";
    std::string big = "[Flash]\nImage=i.bin\n";
    while (big.size() < 1024 * 1024) big += filler;
    m_dir.Write("Flash.INI", big + "Algorithm=late.bin\n");
    EXPECT_EQ(settings.GetString("Image", "source.bin", kBuffer), "i.bin");
    EXPECT_EQ(settings.GetString("Algorithm", "flash.bin", kBuffer), "flash.bin");
    EXPECT_EQ(settings.Ignored(), "everything past its first 1048576 bytes was ignored");

    m_dir.Write("Flash.INI", "[Flash]\nImage=i.bin\n");
    EXPECT_EQ(settings.Ignored(), "");
}

#ifndef _WIN32
// Opening a FIFO for reading waits for a writer, and /dev/zero never ends, so reading either could
// hang. Each must give the default and the reason at once. The read runs on another thread so a
// hang fails the test after five seconds instead of stalling it.
TEST_F(SettingsFileTest, ASettingsFileThatIsNoRegularFileIsNotReadAndDoesNotBlock) {
    const CSettingsFile settings("Flash");
    for (const bool fifo : {true, false}) {
        std::filesystem::remove(m_dir.File("Flash.INI"));
        if (fifo) {
            ASSERT_EQ(mkfifo(m_dir.File("Flash.INI").c_str(), 0600), 0);
        } else {
            std::filesystem::create_symlink("/dev/zero", m_dir.File("Flash.INI"));
        }
        auto read = std::async(std::launch::async, [&] {
            return settings.GetString("Image", "source.bin", kBuffer) + "|" + settings.Ignored();
        });
        ASSERT_EQ(read.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        EXPECT_EQ(read.get(), "source.bin|it is not a regular file, so none of it was read");
    }
}
#endif

}  // namespace
