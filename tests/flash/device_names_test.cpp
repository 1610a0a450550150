// Device names where the algorithm file is expected: with Algorithm= empty a device asking
// "ALNUL:" names the file NUL. Refused as a file that cannot be opened and nothing sent, on
// every system (on Windows NUL and its kin open in any folder and read as empty).
#include "run_fixture.h"

namespace {

struct DeviceNameCase {
    const char* setting;  // the algorithm file's name before the suffix goes in
    const char* tag;
    const char* name;  // the file the run would open
};

}  // namespace

TEST_F(RunFixture, DeviceNamesAsTheAlgorithmFileEndTheRunAsAFileThatCannotBeOpened) {
    const DeviceNameCase cases[] = {
        {"", "ALNUL:", "NUL"},         {"", "ALCON:", "CON"},           {"", "ALprn:", "prn"},
        {"", "ALAUX:", "AUX"},         {"C", "ALOM1:", "COM1"},         {"L", "ALPT9:", "LPT9"},
        {".txt", "ALNUL:", "NUL.txt"}, {"c.bin", "ALom3:", "com3.bin"},
    };
    const ScopedCurrentDir here(PathOf(""));
    WriteFile("source509.bin", 1000);
    for (const DeviceNameCase& c : cases) {
        SCOPED_TRACE(c.name);
        app.algorithmFile = c.setting;
        MakeController({{c.tag, true}, {"PARMS:", true}, {"BL000:", true}, {"ALLOK:"}});
        const size_t earlier = window.Outcomes().size();

        RunOnce();

        EXPECT_EQ(app.LastExit(), (FakeFlashApp::Exit{4, 14}));
        EXPECT_TRUE(device->transfers.empty());
        const std::vector<std::string> outcomes = window.Outcomes();
        ASSERT_GT(outcomes.size(), earlier);
        EXPECT_NE(outcomes[earlier].find(c.name), std::string::npos) << outcomes[earlier];
    }
}
