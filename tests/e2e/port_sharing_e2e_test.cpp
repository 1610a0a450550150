// A port that another program already reads is busy, as a locked one is; a bridge that
// plays the port's far end (socat with two pseudo-terminals) is no competitor.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e_fixture.h"
#include "open_by.h"
#include "simulated_device.h"
#include "summary_lines.h"

namespace {

// Milliseconds allowed for the simulated device to start and, in WaitUntilExists, for the bridge's
// links to appear.
constexpr int kStartMs = 10000;

// Builds a launch from the argument list alone; every other ChildLaunch field keeps its default.
ChildLaunch Command(std::vector<std::string> argv) {
    ChildLaunch launch;
    launch.argv = std::move(argv);
    return launch;
}

// Polls every 10 ms until the path exists and gives up with false once kStartMs has passed. socat
// makes its links only after it starts running, so the device must not open its end before they
// exist.
bool WaitUntilExists(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMs);
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST_F(FlashE2E, APortThatAnotherProgramReadsIsBusyAndTheReaderIsNamed) {
    CSimDevice sim;
    ASSERT_EQ(sim.Start(DEVSIM_PATH, {"--connect-timeout-ms", "20000"}, false, kStartMs), "");
    const std::string port = sim.Port();
    CChildProcess reader;
    ASSERT_EQ(reader.Start(Command({"/bin/cat", port})), "");
    // The program must run only after cat holds the port; otherwise it could find the port free.
    ASSERT_TRUE(WaitUntilOpenedBy(reader.Pid(), port));

    const ChildResult program = RunProgramOnly(port);

    EXPECT_EQ(program.status, 17);  // stage 1, detail 1: the port could not be opened
    EXPECT_EQ(program.logOut, "Error reported from serial port during open.\n");
    // The busy reason must name the reader by its process id and command name, followed by its
    // user.
    EXPECT_NE(program.logErr.find("port busy, held by process " + std::to_string(reader.Pid()) +
                                  " (cat, user "),
              std::string::npos)
        << program.logErr;
}

TEST_F(FlashE2E, ASocatBridgeThatHoldsBothEndsOfItsPortIsTheDevicesSide) {
    const std::string hostEnd = Path("host-end");
    const std::string deviceEnd = Path("device-end");
    CChildProcess bridge;
    ASSERT_EQ(bridge.Start(Command({"/usr/bin/socat", "pty,raw,echo=0,link=" + hostEnd,
                                    "pty,raw,echo=0,link=" + deviceEnd})),
              "");
    ASSERT_TRUE(WaitUntilExists(hostEnd) && WaitUntilExists(deviceEnd));
    CSimDevice sim;
    ASSERT_EQ(sim.Start(DEVSIM_PATH,
                        {"--port", deviceEnd, "--linger-ms", "1000", "--expect-image",
                         Path("source509.bin")},
                        false, kStartMs),
              "");

    // The program opens the host end while socat holds both ends. It must treat socat as the
    // device's side and finish the run, which the device's own summary confirms as ok.
    const ChildResult program = RunProgramOnly(hostEnd);

    EXPECT_EQ(program.status, 0) << program.err;
    EXPECT_EQ(ParseSummaryLines(sim.Wait(kProgramTimeoutMs).out)["result"], "ok");
}

}  // namespace
