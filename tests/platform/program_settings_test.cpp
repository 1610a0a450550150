/*
 * Tests how CProgramSettings::Read loads the app's settings file from the current directory. A
 * missing file or key gives built-in defaults, a misnamed section or an unknown key gives
 * warnings, file names are cut to a length and numbers are read as atoi reads them, with a
 * sentence saying how. Ports are resolved through COMn entries, and the algorithm file name alone
 * can be read again later. The fixture makes a fresh temporary folder current for each test, so
 * Read sees only what that test wrote.
 */
#include "platform/program_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/path_text.h"
#include "temp_dir.h"

namespace {

// Runs each test inside a fresh current directory.
class ProgramSettingsTest : public ::testing::Test {
  protected:
    // Writes Flash.INI in the temporary folder, which is also the current directory, so
    // Read("Flash") finds it.
    void WriteIni(const std::string& content) { m_dir.Write("Flash.INI", content); }

    TempDir m_dir;
    // Members are built in declaration order, so the folder exists before it becomes current. They
    // are destroyed in reverse, so the old directory is current again before the folder goes.
    ScopedCurrentDir m_here{m_dir.Path()};
};

// With no Flash.INI at all, all four settings take their built-in defaults.
TEST_F(ProgramSettingsTest, MissingFileGivesTheBuiltInDefaults) {
    const CProgramSettings settings = CProgramSettings::Read("Flash");
    EXPECT_EQ(settings.AlgorithmFile(), "flash.bin");
    EXPECT_EQ(settings.ImageFile(), "source.bin");
    EXPECT_EQ(settings.BlockSize(), 32768);
    EXPECT_EQ(settings.BaseAddress(), 16777216);
}

TEST_F(ProgramSettingsTest, FourKeysAreReadFromTheAppSection) {
    WriteIni("[Flash]\nAlgorithm=algo.bin\nImage=image.bin\nBlockSize=4096\nBaseAddress=256\n");
    const CProgramSettings settings = CProgramSettings::Read("Flash");
    EXPECT_EQ(settings.AlgorithmFile(), "algo.bin");
    EXPECT_EQ(settings.ImageFile(), "image.bin");
    EXPECT_EQ(settings.BlockSize(), 4096);
    EXPECT_EQ(settings.BaseAddress(), 256);
}

TEST_F(ProgramSettingsTest, AMistakenFileIsWarnedOfAndMissingKeysStillTakeTheirDefaults) {
    // Named as the system names a file in a folder ("\\" between them on Windows).
    const std::string path = TextOfPath(PathFromText(m_dir.Path()) / "Flash.INI");
    // The first case has only known keys, a COMn entry and a misspelt key inside a comment, so it
    // gives no warning. The last case shows that section and key names match in any case, and that
    // a name close to a known key gets a suggestion.
    const struct {
        std::string content;
        std::vector<std::string> warnings;
    } cases[] = {
        {"[Flash]\nBaudRate=115200\nCOM3=/dev/ttyUSB0\n; BaseAdress in a comment\n", {}},
        {"[Falsh]\nBaudRate=115200\n[other]\n",
         {"The settings file " + path +
          " has no section [Flash] (it has [Falsh], [other]), so every setting takes its "
          "default."}},
        {"BaudRate=115200\n",
         {"The settings file " + path +
          " has no section [Flash] (it has no section at all), so every setting takes its "
          "default."}},
        {"[flash]\nBaseAdress=0x1000\nbaudrate=9600\nColour=blue\n",
         {"The settings file " + path +
              " sets BaseAdress, which the program does not know, so it is ignored: did you "
              "mean BaseAddress?",
          "The settings file " + path +
              " sets Colour, which the program does not know, so it is ignored."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        WriteIni(c.content);
        const CProgramSettings settings = CProgramSettings::Read("Flash");
        std::vector<std::string> texts;
        for (const auto& warning : settings.Warnings()) texts.push_back(warning.text);
        EXPECT_EQ(texts, c.warnings);
    }
    // The keys the file lacks keep their defaults, as before.
    EXPECT_EQ(CProgramSettings::Read("Flash").BaseAddress(), 16777216);
    EXPECT_EQ(CProgramSettings::Read("Flash").BaudRate(), 9600);
    EXPECT_EQ(CProgramSettings::Read("Flash").Warnings()[0].code, "settings_key_unknown");
}

TEST_F(ProgramSettingsTest, FileNamesAreCutTo1023Characters) {
    WriteIni("[Flash]\nImage=" + std::string(1100, 'i') + "\n");
    // An Image value of 1100 characters keeps only its first 1023.
    EXPECT_EQ(CProgramSettings::Read("Flash").ImageFile(), std::string(1023, 'i'));
}

TEST_F(ProgramSettingsTest, UnusableBlockSizeIsKeptForTheFlashRunToRefuse) {
    // Zero, negative and non-numeric block sizes are kept as read, with "none" reading as 0,
    // instead of being replaced by the default.
    const std::pair<const char*, int32_t> cases[] = {{"0", 0}, {"-4096", -4096}, {"none", 0}};
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        WriteIni(std::string("[Flash]\nBlockSize=") + value + "\n");
        EXPECT_EQ(CProgramSettings::Read("Flash").BlockSize(), expected);
    }
}

// BaudRateReading is a sentence for a person. Without a file it says the default is used;
// otherwise it quotes the setting and names the atoi rule that gave the rate.
TEST_F(ProgramSettingsTest, BaudRateIsReadAsAtoiReadsTextAndSaysHow) {
    const CProgramSettings defaults = CProgramSettings::Read("Flash");  // no file
    EXPECT_EQ(defaults.BaudRate(), 38400);
    EXPECT_EQ(defaults.BaudRateReading(),
              "BaudRate is not set in " + defaults.FilePath() + ", so the default 38400 is used");
    // "0x9600" reads as 0 because only its leading 0 is a number, and "99999999999" is past the
    // range of an int, so it reads as 0 rather than a clipped value.
    const struct {
        const char* value;
        int rate;
        const char* how;  // after "is read as <rate>"
    } cases[] = {
        {"115200", 115200, ""},
        {" 57600 baud", 57600, ": only the number at its beginning counts"},
        {"0x9600", 0, ": only the number at its beginning counts"},
        {"fast", 0, ": a value that does not begin with a number reads as 0"},
        {"", 0, ": a value that does not begin with a number reads as 0"},
        {"99999999999", 0, ": a number too large for the setting reads as 0"},
        {"-9600", -9600, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        WriteIni(std::string("[Flash]\nBaudRate=") + c.value + "\n");
        const CProgramSettings settings = CProgramSettings::Read("Flash");
        EXPECT_EQ(settings.BaudRate(), c.rate);
        // Blanks around the value are trimmed, so the quoted setting lacks the leading space of "
        // 57600 baud", the only case that begins with one.
        const std::string written = std::string(c.value).substr(c.value[0] == ' ' ? 1 : 0);
        EXPECT_EQ(settings.BaudRateReading(), "the setting BaudRate=" + written + " in " +
                                                  settings.FilePath() + " is read as " +
                                                  std::to_string(c.rate) + c.how);
    }
}

TEST_F(ProgramSettingsTest, PortNamesResolveToDevicePaths) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows names its ports itself (tests/win32)";
#endif
    // Keys match in any case and with blanks around the name, and COM10's mapped value has a
    // slash, so it stays as written.
    WriteIni("[Flash]\nCOM3=/dev/ttyUSB7\ncom4 = ttyACM0\nCOM10=./relative/port\n");
    const CProgramSettings settings = CProgramSettings::Read("Flash");
    // "com03" finds the COM3 entry, so port numbers compare by value. COM11 has no entry and
    // becomes /dev/ttyS10, and COM, COM0 and COMX stay as names under /dev.
    const std::pair<const char*, const char*> cases[] = {
        {"COM1", "/dev/ttyS0"},   {"COM10", "./relative/port"}, {"com2", "/dev/ttyS1"},
        {"COM3", "/dev/ttyUSB7"}, {"COM4", "/dev/ttyACM0"},     {"com03", "/dev/ttyUSB7"},
        {"COM11", "/dev/ttyS10"}, {"ttyUSB0", "/dev/ttyUSB0"},  {"/tmp/port", "/tmp/port"},
        {"COM0", "/dev/COM0"},    {"COMX", "/dev/COMX"},        {"COM", "/dev/COM"},
    };
    for (const auto& [name, path] : cases) {
        EXPECT_EQ(settings.PortDevicePath(name), path) << name;
    }
    // ComDevice returns the configured text as written, without /dev/, or an empty string where no
    // entry exists.
    EXPECT_EQ(settings.ComDevice(4), "ttyACM0");
    EXPECT_EQ(settings.ComDevice(5), "");
    EXPECT_EQ(settings.ComDevice(11), "");
}

// Read keeps what it read: rewriting the file changes neither AlgorithmFile, nor BaudRate, nor the
// port mapping.
TEST_F(ProgramSettingsTest, OnlyTheAlgorithmIsReadAgainAndFromTheFileAsItIsNow) {
    WriteIni("[Flash]\nAlgorithm=first.bin\nBaudRate=9600\nCOM1=ttyUSB0\n");
    const CProgramSettings settings = CProgramSettings::Read("Flash");

    WriteIni("[Flash]\nAlgorithm=" + std::string(600, 'a') + "\nBaudRate=19200\nCOM1=ttyUSB1\n");
    EXPECT_EQ(settings.AlgorithmFile(), "first.bin");
    EXPECT_EQ(settings.BaudRate(), 9600);
    EXPECT_EQ(settings.PortDevicePath("COM1"), settings.PortDevicePath("ttyUSB0"));
    // Only ReadAlgorithmFileAgain reads the file as it is now, and it cuts the 600-character value
    // to 511.
    EXPECT_EQ(settings.ReadAlgorithmFileAgain("first.bin"), std::string(511, 'a'));

    // The file of the current directory at the moment of the request; without one, the
    // value given.
    TempDir elsewhere;
    ScopedCurrentDir there(elsewhere.Path());
    // In a current directory without Flash.INI, the value passed in comes back unchanged.
    EXPECT_EQ(settings.ReadAlgorithmFileAgain("first.bin"), "first.bin");
    elsewhere.Write("Flash.INI", "[Flash]\nAlgorithm=moved.bin\n");
    EXPECT_EQ(settings.ReadAlgorithmFileAgain("first.bin"), "moved.bin");
}

}  // namespace
