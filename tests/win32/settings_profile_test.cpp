// The portable settings reader against the system's own private-profile functions, on one
// table of files: every case is read both ways from the same file and must agree.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/settings_file.h"
#include "temp_dir.h"

namespace {

// kApp is both the section name and the base of the file name, kApp.INI.
constexpr const char* kApp = "OrvaneProfile";
// Both readers get the same buffer size, so truncation cannot make them differ.
constexpr size_t kBuffer = 1024;

struct ProfileCase {
    const char* name;
    // The text is written byte for byte. The "windows line ends" case therefore keeps its "\r",
    // and the other cases have bare "\n".
    const char* file;  // nullptr: no file at all
    const char* key;
};

// No expected values are written down. For each file, the system's GetPrivateProfile functions
// decide the answer, read both as a string and as an integer with a default.
const std::vector<ProfileCase> kCases = {
    {"no file", nullptr, "Image"},
    {"plain value", "[OrvaneProfile]\nImage=a.bin\n", "Image"},
    {"section and key in other case", "[orvaneprofile]\nIMAGE=a.bin\n", "image"},
    {"blanks around name and value", "[ OrvaneProfile ]\n  Image  =   a b.bin   \n", "Image"},
    {"tabs around the value", "[OrvaneProfile]\nImage=\ta.bin\t\n", "Image"},
    {"missing key", "[OrvaneProfile]\nOther=1\n", "Image"},
    {"key in another section", "[Elsewhere]\nImage=x.bin\n[OrvaneProfile]\nA=1\n", "Image"},
    {"first of two equal keys", "[OrvaneProfile]\nImage=first\nImage=second\n", "Image"},
    {"empty value", "[OrvaneProfile]\nImage=\n", "Image"},
    {"equals sign inside the value", "[OrvaneProfile]\nImage=a=b\n", "Image"},
    {"windows line ends", "[OrvaneProfile]\r\nImage=a.bin\r\n", "Image"},
    {"no line end at the end", "[OrvaneProfile]\nImage=a.bin", "Image"},
    {"comment line", "[OrvaneProfile]\n;Image=c.bin\nImage=a.bin\n", "Image"},
    {"line without equals sign", "[OrvaneProfile]\nnoise\nImage=a.bin\n", "Image"},
    {"section repeated", "[OrvaneProfile]\nA=1\n[Other]\nB=2\n[OrvaneProfile]\nImage=late\n",
     "Image"},
    {"decimal", "[OrvaneProfile]\nBlockSize=4096\n", "BlockSize"},
    {"negative", "[OrvaneProfile]\nBlockSize=-128\n", "BlockSize"},
    {"plus sign", "[OrvaneProfile]\nBlockSize=+256\n", "BlockSize"},
    {"digits then text", "[OrvaneProfile]\nBlockSize=12abc\n", "BlockSize"},
    {"no digits", "[OrvaneProfile]\nBlockSize=abc\n", "BlockSize"},
    {"hexadecimal", "[OrvaneProfile]\nBaseAddress=0x1000000\n", "BaseAddress"},
    {"hexadecimal upper case", "[OrvaneProfile]\nBaseAddress=0X7F\n", "BaseAddress"},
    {"hexadecimal negative", "[OrvaneProfile]\nBaseAddress=-0x10\n", "BaseAddress"},
    {"hexadecimal without digits", "[OrvaneProfile]\nBaseAddress=0x\n", "BaseAddress"},
    {"binary prefix", "[OrvaneProfile]\nBlockSize=0b101\n", "BlockSize"},
    {"octal prefix", "[OrvaneProfile]\nBlockSize=0o17\n", "BlockSize"},
    {"leading zero", "[OrvaneProfile]\nBlockSize=017\n", "BlockSize"},
    {"beyond 32 bits", "[OrvaneProfile]\nBlockSize=4294967297\n", "BlockSize"},
    {"quoted value", "[OrvaneProfile]\nImage=\"a b.bin\"\n", "Image"},
    {"empty integer", "[OrvaneProfile]\nBlockSize=\n", "BlockSize"},
    {"blank integer", "[OrvaneProfile]\nBlockSize=   77\n", "BlockSize"},
};

class ProfileAgreement : public testing::TestWithParam<ProfileCase> {
  protected:
    void SetUp() override {
        // The scratch folder becomes the current folder before the file is written into it.
        m_here = std::make_unique<ScopedCurrentDir>(m_dir.Path());
        if (GetParam().file != nullptr) m_dir.Write(std::string(kApp) + ".INI", GetParam().file);
    }
    std::string Path() const { return CSettingsFile(kApp).Path(); }

    // m_dir is declared before m_here, so m_here is destroyed first. The old current folder is
    // therefore restored before the scratch folder is removed.
    TempDir m_dir;
    std::unique_ptr<ScopedCurrentDir> m_here;
};

TEST_P(ProfileAgreement, StringsAndIntegersReadAsTheSystemReadsThem) {
    const CSettingsFile settings(kApp);
    const char* key = GetParam().key;

    char system[kBuffer] = {};
    // The system returns "default" when the file or the key is missing.
    GetPrivateProfileStringA(kApp, key, "default", system, sizeof system, Path().c_str());
    EXPECT_EQ(settings.GetString(key, "default", kBuffer), system);

    const UINT systemInt = GetPrivateProfileIntA(kApp, key, 38400, Path().c_str());
    // The system returns a UINT. The cast to int32_t lets values such as -128 compare as signed.
    EXPECT_EQ(settings.GetInt(key, 38400), static_cast<int32_t>(systemInt));
}

TEST(ProfileAgreementLimits, LongValuesAreCutToTheBuffer) {
    TempDir dir;
    ScopedCurrentDir here(dir.Path());
    // A 700-character value against a 512-byte buffer: the system copies 511 characters plus the
    // terminator, and the reader must do the same.
    dir.Write(std::string(kApp) + ".INI", "[OrvaneProfile]\nImage=" + std::string(700, 'x') + "\n");
    const CSettingsFile settings(kApp);
    char system[512] = {};
    GetPrivateProfileStringA(kApp, "Image", "", system, sizeof system, settings.Path().c_str());
    EXPECT_EQ(settings.GetString("Image", "", sizeof system), system);
    EXPECT_EQ(settings.GetString("Image", "", sizeof system).size(), 511u);
}

std::string CaseName(const testing::TestParamInfo<ProfileCase>& info) {
    std::string name;
    // googletest allows only letters, digits and underscores in test names, so "no file" becomes
    // "no_file".
    for (const char c : std::string(info.param.name)) name += std::isalnum(c) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, ProfileAgreement, testing::ValuesIn(kCases), CaseName);

}  // namespace
