// The warnings given before the device is woken, each for a set-up in a fresh directory.
#include "flash/prewake_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fake_flash_app.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Names the settings file prewake.INI and matches the "[prewake]" section that PrewakeCase uses as
// its default settings text.
constexpr const char* kAppName = "prewake";

struct File {
    // Each entry is created in the case's directory before the checks run; any entry that is not a
    // directory holds size bytes of 'x'.
    std::string name;  // a name ending in '/' is made a directory
    size_t size = 100;
};

// One row of the table. The defaults describe a set-up with no problems (algorithm flash.bin,
// image source.bin, block size 0x8000, a settings file with only its header), so each case changes
// only the fields it is about.
struct PrewakeCase {
    std::string name;
    std::vector<File> files;
    std::string settings = "[prewake]\n";  // the settings file; none when empty
    std::string algorithm = "flash.bin";
    std::string image = "source.bin";
    int32_t blockSize = 0x8000;
    std::vector<std::string> warnings = {};  // "{dir}" stands for the directory
    // Compared with NoRunCanSucceed(PrewakeFindings(app)). A case can warn yet stay flashable, as
    // when only some suffixes have an oversized image.
    bool flashable = true;                   // some run could still succeed
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const PrewakeCase& c, std::ostream* os) { *os << c.name; }

// The device's suffix here is "509": flash.bin becomes flash509.bin and source.bin becomes
// source509.bin, so both files exist.
const std::vector<File> kGoodFiles = {{"flash509.bin"}, {"source509.bin"}};

std::string NoAlgorithm(const std::string& name, const std::string& usual,
                        const std::string& pattern) {
    return "No algorithm file that the device could ask for exists: the device adds a "
           "three-character suffix to " +
           name + " (" + usual + " for \"ALGRM:\"), and no file matches " + pattern + ".";
}

std::string NoImage(const std::string& name, const std::string& usual, const std::string& pattern) {
    return "No image file that the device could ask for exists: the algorithm's suffix is "
           "added to " +
           name + " (" + usual + " for \"ALGRM:\"), and no file matches " + pattern + ".";
}

// This text is only for a block size of 128 and 12801 bytes: 100 blocks hold 12800 bytes, so the
// one byte more needs a 101st block, one past the limit.
std::string Oversized(const std::string& name) {
    return "The image file " + name +
           " has 12801 bytes, 101 blocks of 128; a parameter block describes at most 100, so it "
           "cannot be sent.";
}

// Replaces every "{dir}" with the temporary directory's path, so expected texts can hold absolute
// paths that are only known while the test runs.
std::string Replaced(std::string text, const std::string& dir) {
    for (size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}")) {
        text.replace(at, 5, dir);
    }
    return text;
}

class PrewakeChecks : public ::testing::TestWithParam<PrewakeCase> {};

TEST_P(PrewakeChecks, WarnAboutWhatTheRunWouldMeet) {
    const PrewakeCase& c = GetParam();
    // A fresh directory, made current for this case only, so relative names in files, the
    // algorithm and the image all resolve inside it.
    const TempDir dir;
    const ScopedCurrentDir here(dir.Path());
    for (const File& file : c.files) {
        // A trailing '/' makes a directory. NoAlgorithmFileForAnySuffix uses one to show that a
        // directory named like a suffixed algorithm file does not count.
        if (file.name.ends_with('/')) {
            fs::create_directories(dir.File(file.name));
        } else {
            // Parent directories are made first so nested names such as sub509.d/flash.bin can be
            // written.
            fs::create_directories(fs::path(dir.File(file.name)).parent_path());
            dir.Write(file.name, std::string(file.size, 'x'));
        }
    }
    // An empty settings text writes no file at all, which is what makes the "was not found"
    // warning appear.
    if (!c.settings.empty()) dir.Write(std::string(kAppName) + ".INI", c.settings);
    FakeFlashApp app;
    // The settings are read after the files exist. The fields assigned below are what the checks
    // get, except where they read the settings file again: AlgorithmReadAgainFromTheSettingsFile
    // expects Algorithm=other.bin to be used even though algorithmFile is flash.bin.
    app.ReadSettings(kAppName);
    // The "{dir}" in an algorithm name becomes the absolute directory here, so the same string
    // yields the absolute path checked by AbsoluteAlgorithmPathIsShownAsItStands.
    app.algorithmFile = Replaced(c.algorithm, dir.Path());
    app.imageFile = c.image;
    app.blockSize = c.blockSize;

    std::vector<std::string> expected;
    for (const std::string& warning : c.warnings) expected.push_back(Replaced(warning, dir.Path()));
    // The vectors are compared element by element, so the warnings must come in the order listed.
    // EverythingWrongAtOnce fixes that order as settings file, algorithm, image, block size.
    EXPECT_EQ(PrewakeWarnings(app), expected);
    EXPECT_EQ(NoRunCanSucceed(PrewakeFindings(app)), !c.flashable);
}

// Test names come from each case's name, so names must stay valid identifiers.
// ImageOfExactly100BlocksFits has 12800/128 = 100 blocks and gives no warning. In
// OversizedImagesPastTheFifthAreCounted, seven images are oversized: five are named and the other
// two are counted, and source509.bin still fits, so the case remains flashable. BlockSize -128 is
// a multiple of 128 but not positive, so it is warned about.
INSTANTIATE_TEST_SUITE_P(
    SetUps, PrewakeChecks,
    ::testing::Values(
        PrewakeCase{"GoodSetUpGivesNone", kGoodFiles},
        PrewakeCase{"AnySuffixTheDeviceMaySendCounts", {{"flashXYZ.bin"}, {"source 42.bin"}}},
        PrewakeCase{.name = "SettingsFileMissing",
                    .files = kGoodFiles,
                    .settings = "",
                    .warnings = {"The settings file {dir}/prewake.INI was not found; the "
                                 "built-in defaults are in use."}},
        PrewakeCase{.name = "NoAlgorithmFileForAnySuffix",
                    // The name without a suffix, a shorter suffix and a directory are no such file.
                    .files = {{"flash.bin"}, {"flash50.bin"}, {"flash509.bin/"}, {"source509.bin"}},
                    .warnings = {NoAlgorithm("flash.bin", "flash509.bin", "flash???.bin in {dir}")},
                    .flashable = false},
        PrewakeCase{.name = "AlgorithmReadAgainFromTheSettingsFile",
                    .files = {{"other509.bin"}, {"source509.bin"}},
                    .settings = "[prewake]\nAlgorithm=other.bin\n"},
        PrewakeCase{.name = "NameWithoutDotTakesTheSuffixAtItsEnd",
                    .files = {{"flash509"}, {"source509.bin"}},
                    .algorithm = "flash"},
        // The suffix goes before the first dot, here in the directory's name.
        PrewakeCase{.name = "DotInADirectoryName",
                    .files = {{"sub509.d/flash.bin"}, {"source509.bin"}},
                    .algorithm = "sub.d/flash.bin"},
        PrewakeCase{.name = "DotInADirectoryNameWithTheFileSuffixed",
                    .files = {{"sub.d/flash509.bin"}, {"source509.bin"}},
                    .algorithm = "sub.d/flash.bin",
                    .warnings = {NoAlgorithm("sub.d/flash.bin", "sub509.d/flash.bin",
                                             "sub???.d/flash.bin in {dir}")},
                    .flashable = false},
        PrewakeCase{.name = "AbsoluteAlgorithmPathIsShownAsItStands",
                    .files = {{"source509.bin"}},
                    .algorithm = "{dir}/flash.bin",
                    .warnings = {NoAlgorithm("{dir}/flash.bin", "{dir}/flash509.bin",
                                             "{dir}/flash???.bin")},
                    .flashable = false},
        PrewakeCase{.name = "NoImageFile",
                    .files = {{"flash509.bin"}, {"source.bin"}},
                    .warnings = {NoImage("source.bin", "source509.bin", "source???.bin in {dir}")},
                    .flashable = false},
        PrewakeCase{.name = "BlockSizeNotAMultipleOf128",
                    .files = kGoodFiles,
                    .blockSize = 100,
                    .warnings = {"The BlockSize setting 100 is not a positive multiple of 128. "
                                 "No image can be sent with it."},
                    .flashable = false},
        PrewakeCase{.name = "BlockSizeZero",
                    .files = kGoodFiles,
                    .blockSize = 0,
                    .warnings = {"The BlockSize setting 0 is not a positive multiple of 128. No "
                                 "image can be sent with it."},
                    .flashable = false},
        PrewakeCase{.name = "ImageOfExactly100BlocksFits",
                    .files = {{"flash509.bin"}, {"source509.bin", 12800}},
                    .blockSize = 128},
        PrewakeCase{.name = "ImageOver100BlocksForOneSuffix",
                    .files = {{"flash509.bin"}, {"source509.bin", 12800}, {"sourceABC.bin", 12801}},
                    .blockSize = 128,
                    .warnings = {"The image file sourceABC.bin has 12801 bytes, 101 blocks of "
                                 "128; a parameter block describes at most 100, so it cannot be "
                                 "sent."}},
        PrewakeCase{.name = "OversizedImagesPastTheFifthAreCounted",
                    .files = {{"flash509.bin"},
                              {"source509.bin", 12800},
                              {"sourceA01.bin", 12801},
                              {"sourceA02.bin", 12801},
                              {"sourceA03.bin", 12801},
                              {"sourceA04.bin", 12801},
                              {"sourceA05.bin", 12801},
                              {"sourceA06.bin", 12801},
                              {"sourceA07.bin", 12801}},
                    .blockSize = 128,
                    .warnings = {Oversized("sourceA01.bin"), Oversized("sourceA02.bin"),
                                 Oversized("sourceA03.bin"), Oversized("sourceA04.bin"),
                                 Oversized("sourceA05.bin"),
                                 "... and 2 more image files over 100 blocks."}},
        PrewakeCase{.name = "EveryImageOver100Blocks",
                    .files = {{"flash509.bin"}, {"source509.bin", 12801}},
                    .blockSize = 128,
                    .warnings = {"The image file source509.bin has 12801 bytes, 101 blocks of "
                                 "128; a parameter block describes at most 100, so it cannot be "
                                 "sent."},
                    .flashable = false},
        PrewakeCase{.name = "EverythingWrongAtOnce",
                    .files = {},
                    .settings = "",
                    .blockSize = -128,
                    .warnings = {"The settings file {dir}/prewake.INI was not found; the built-in "
                                 "defaults are in use.",
                                 NoAlgorithm("flash.bin", "flash509.bin", "flash???.bin in {dir}"),
                                 NoImage("source.bin", "source509.bin", "source???.bin in {dir}"),
                                 "The BlockSize setting -128 is not a positive multiple of 128. "
                                 "No image can be sent with it."},
                    .flashable = false}),
    [](const auto& param) { return param.param.name; });

}  // namespace
