// Faults of the device and of the run against the real program: how each ends, how long it
// took at most, and that the port can be taken again afterwards.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_fixture.h"

namespace {

struct FaultCase {
    const char* name;
    std::vector<std::string> simArgs;
    int status;
    double maxSeconds;
    bool portRemains = true;  // false: the device closed the line, the port is gone with it
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class DeviceFaults : public FlashE2E, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(DeviceFaults, EndAsExpectedInBoundedTimeAndFreeThePort) {
    const FaultCase& c = GetParam();
    FlashRun run = Run(c.simArgs);

    EXPECT_EQ(run.program.status, c.status) << run.program.logErr << run.sim.out;
    EXPECT_LT(run.program.seconds, c.maxSeconds);
    if (c.portRemains) {
        EXPECT_EQ(run.portBusy, "");
    }
    // No malformed tag may be taken for a block number.
    EXPECT_EQ(run.device["result"].find("host sent data"), std::string::npos) << run.sim.out;
    if (c.status == 0) {
        EXPECT_EQ(run.device["image"], "matches") << run.sim.out;
    }
}

// The handshake alone takes over 2 s; a transfer's packet timer 10 s.
INSTANTIATE_TEST_SUITE_P(
    E2E, DeviceFaults,
    ::testing::Values(
        // stage 3, detail 3: as a silent device, after 64 KiB without a request
        FaultCase{"EndlessTalkAfterTheCommand", {"--scenario", "endless-talk"}, 51, 10},
        FaultCase{"EndlessTalkFromTheOpening",
                  {"--scenario", "endless-talk", "--talk-from", "open"},
                  51,
                  10},
        FaultCase{"StrayAckBeforeTheFirstRequest", {"--scenario", "stray-ack"}, 0, 15},
        // stage 2, detail 12: refused as unsupported, never answered with block 0
        FaultCase{"BlockTagWithLetters",
                  {"--scenario", "malformed-block", "--block-tag", "BLabc:"},
                  44,
                  10},
        FaultCase{"BlockTagWithASign",
                  {"--scenario", "malformed-block", "--block-tag", "BL-00:"},
                  44,
                  10},
        FaultCase{"BlockTagWithAHash",
                  {"--scenario", "malformed-block", "--block-tag", "BL0#1:"},
                  44,
                  10},
        // stage 2, detail 11: the failed read ends the wait, not the packet timer
        FaultCase{"HangupInTheMiddleOfABlock",
                  {"--scenario", "hangup", "--hangup-after", "1"},
                  43,
                  8,
                  false},
        // stage 8: the device's "ERROR:" with the reason before it
        FaultCase{"FailedVerification", {"--scenario", "verify-fail"}, 128, 15}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(FlashE2E, ADeviceThatOnlyRepeatsAMessageEndsAsSilentAndTheRepeatsAreCounted) {
    FlashRun run = Run({"--scenario", "messg-loop"});

    EXPECT_EQ(run.program.status, 51) << run.program.logErr << run.sim.out;  // stage 3, silent
    EXPECT_LT(run.program.seconds, 10);
    EXPECT_EQ(run.portBusy, "");
    const std::string& view = run.program.logErr;
    size_t shown = 0;
    for (size_t at = view.find("MESSG:"); at != std::string::npos;
         at = view.find("MESSG:", at + 1)) {
        ++shown;
    }
    // The first message still carries the device's greeting; the rest are the same text.
    EXPECT_EQ(shown, 2u) << view;
    EXPECT_NE(view.find("the same message 1024 times."), std::string::npos) << view;
    EXPECT_NE(view.find("64 KiB without a request for a transfer (only "), std::string::npos)
        << view;
    EXPECT_LT(std::count(view.begin(), view.end(), '\n'), 40) << view;
}

// A thousand image files too big to send give a warning each; on a standard error that is a
// full pipe nobody reads, neither they nor the view may hold the run.
TEST_F(FlashE2E, AFullStandardErrorThatNobodyReadsDoesNotHoldTheRun) {
    for (int suffix = 0; suffix < 1000; ++suffix) {
        char name[32];
        std::snprintf(name, sizeof name, "source%03d.bin", suffix);
        if (std::string(name) == "source509.bin") continue;
        WriteFile(name, {});
        std::filesystem::resize_file(Path(name), 100 * 32768 + 1);  // sparse, 101 blocks
    }
    int full[2] = {-1, -1};
    ASSERT_EQ(pipe2(full, O_CLOEXEC | O_NONBLOCK), 0);
    const std::string chunk(4096, 'x');
    while (write(full[1], chunk.data(), chunk.size()) > 0) {
    }
    fcntl(full[1], F_SETFL, 0);  // the program meets a blocking descriptor, as a shell gives it
    m_programStderrFd = full[1];

    FlashRun run = Run({}, LogChannel::Stdout);
    close(full[0]);
    close(full[1]);

    EXPECT_EQ(run.program.status, 0) << run.log << run.sim.out;
    EXPECT_EQ(run.device["image"], "matches") << run.sim.out;
    // The run and the stdout option's 5 s pause, with a wait of about a second for the reader.
    EXPECT_LT(run.program.seconds, 20);
}

TEST_F(FlashE2E, SigtermWhileTheSenderWaitsForAnAnswerEndsTheRunAtOnce) {
    double signalledAt = 0;
    FlashRun run = Run({"--scenario", "mute"}, LogChannel::ParentFifos, kProgramTimeoutMs,
                       [&](CChildProcess& program) { signalledAt = StopWhenSending(program); });

    EXPECT_EQ(run.program.status, 96);  // stage 6, cancelled
    EXPECT_LT(run.program.seconds, signalledAt + 1.0);
    EXPECT_EQ(run.portBusy, "");
}

}  // namespace
