// Algorithm and image files that are no regular file, or an empty algorithm: refused as
// files that cannot be opened, with the reason for the person, and nothing sent.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "run_fixture.h"

namespace {

struct InputCase {
    const char* name;
    const char* file;  // made unusable; the other one is a normal file
    std::function<void(const std::string& path)> make;
    const char* reason;
};

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

class UnusableInputFiles : public RunFixture, public ::testing::WithParamInterface<InputCase> {};

TEST_P(UnusableInputFiles, EndTheRunAsAFileThatCannotBeOpened) {
    const InputCase& c = GetParam();
    WriteFile("flash509.bin", 300);
    WriteFile("source509.bin", 1000);
    std::filesystem::remove(PathOf(c.file));
    c.make(PathOf(c.file));
    app.interactive = false;
    MakeController({{"ALGRM:", true}, {"PARMS:", true}, {"BL000:", true}, {"ALLOK:"}});

    RunOnce();  // returns at once: a FIFO without a writer must not block the open

    EXPECT_EQ(app.LastExit(), (FakeFlashApp::Exit{4, 14}));
    // The reason is the run's one line about its ending, before the summary.
    const std::vector<std::string> outcomes = window.Outcomes();
    ASSERT_EQ(outcomes.size(), 2u) << ::testing::PrintToString(outcomes);
    EXPECT_EQ(outcomes[0], "The file " + PathOf(c.file) + " is " + c.reason + "; it was not sent.");
    EXPECT_TRUE(outcomes[1].starts_with("Run failed, code 1038: ")) << outcomes[1];
    // Only the algorithm may have gone out, when the image is the unusable one.
    EXPECT_EQ(device->transfers.size(), std::string(c.file) == "source509.bin" ? 1u : 0u);
}

void LinkToDevZero(const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }
void MakeFifo(const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }
void MakeEmpty(const std::string& path) { std::ofstream(path, std::ios::binary); }
void MakeDirectory(const std::string& path) { std::filesystem::create_directory(path); }

INSTANTIATE_TEST_SUITE_P(
    Files, UnusableInputFiles,
    ::testing::Values(InputCase{"AlgorithmIsDevZero", "flash509.bin", LinkToDevZero,
                                "a device, not a regular file"},
                      InputCase{"AlgorithmIsAFifoWithoutWriter", "flash509.bin", MakeFifo,
                                "a FIFO, not a regular file"},
                      InputCase{"AlgorithmIsEmpty", "flash509.bin", MakeEmpty, "empty"},
                      InputCase{"ImageIsDevZero", "source509.bin", LinkToDevZero,
                                "a device, not a regular file"},
                      InputCase{"ImageIsAFifoWithoutWriter", "source509.bin", MakeFifo,
                                "a FIFO, not a regular file"},
                      InputCase{"ImageIsADirectory", "source509.bin", MakeDirectory,
                                "a folder, not a regular file"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
