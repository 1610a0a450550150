// The real orvaneflash against the simulated Tarnwick, both as processes. Exit statuses are
// the Linux form of the exit code: stage * 16 + detail.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "pty_pair.h"

namespace {

// One digit "0" per error notification of a non-interactive run, without a line end.
struct EndingCase {
    // Used by PrintTo and by the name generator of the instantiation.
    const char* name;
    // These are appended after Run's default simulator options.
    std::vector<std::string> simArgs;
    int status;
    // The exact log after the two Serial rows, one "0" per error notification.
    const char* logAfterSerialRows;
    const char* firstTransfer;  // what the device received for its first request
};

// gtest prints the case's name instead of the struct's bytes.
void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class DeviceEndings : public FlashE2E, public ::testing::WithParamInterface<EndingCase> {};

TEST_F(FlashE2E, FlashesTheImageAndLogsStartAndExitWithStdout) {
    // The event stream beside the log changes none of its rows.
    m_programArgs = {"--events=" + Path("run.jsonl")};
    FlashRun run = Run({}, LogChannel::Stdout);
    EXPECT_TRUE(EventsAgree(Path("run.jsonl"), run.program.status));

    EXPECT_EQ(run.program.status, 0) << run.program.err;
    // The port comes from the simulator's summary, since the test never sees it otherwise.
    const std::string start =
        "Parameter ::stdout::  Last One ? TRUE \n\nI am here.\nCOMM:" + run.device["port"] +
        "\nConsole:1\n";
    // rfind at position 0 succeeds only when the log begins with start.
    ASSERT_EQ(run.log.rfind(start, 0), 0u) << run.log;
    std::string rest;
    ASSERT_TRUE(HasTwoSerialRows(run.log.substr(start.size()), &rest));
    // No "0" appears between the rows and the exit lines: a clean run sends no error notification.
    EXPECT_EQ(rest, "CWinApp Exit Code 0\nOrvane Dev Exit Code 0\n");

    EXPECT_EQ(run.sim.status, 0) << run.sim.out;
    EXPECT_EQ(run.device["handshake"], "ok");
    // 2000, less what a busy machine costs; -1 when it held the device up past the pause.
    const int pauseMs = std::stoi(run.device["pause_ms"]);
    // -1 skips the bound.
    if (pauseMs != -1) {
        EXPECT_GE(pauseMs, 1000);
    }
    EXPECT_EQ(run.device["algorithm"], "matches");
    EXPECT_EQ(run.device["params"], "ok");
    // 70000 bytes in 32768-byte blocks need three blocks, the last one partial.
    EXPECT_EQ(run.device["blocks"], "3");
    EXPECT_EQ(run.device["image"], "matches");
    // The first transfer is the algorithm, the second the parameters, then BL000 and BL001. Block
    // 2's 4432 bytes round up to 35 packets of 128, which gives 4480.
    EXPECT_EQ(run.device["transfer.5"], "BL002: eot 4480");  // 70000 - 2 * 32768, whole packets
}

TEST_P(DeviceEndings, EndWithTheirStatusLogAndWhatTheDeviceReceived) {
    const EndingCase& c = GetParam();
    m_programArgs = {"--events=" + Path("run.jsonl")};
    FlashRun run = Run(c.simArgs);

    EXPECT_EQ(run.program.status, c.status) << run.program.err << run.sim.out;
    // The event stream must agree with the case's expected status, not with the one the program
    // returned.
    EXPECT_TRUE(EventsAgree(Path("run.jsonl"), c.status));
    std::string rest;
    ASSERT_TRUE(HasTwoSerialRows(run.log, &rest));
    EXPECT_EQ(rest, c.logAfterSerialRows);
    EXPECT_EQ(run.device["transfer.1"], c.firstTransfer) << run.sim.out;
    // The device counts the run as ok exactly when the program ends with 0.
    EXPECT_EQ(run.device["result"] == "ok", c.status == 0) << run.sim.out;
    if (c.status == 0) {
        EXPECT_EQ(run.device["image"], "matches");
        EXPECT_EQ(run.device["algorithm"], "matches");
    }
}

INSTANTIATE_TEST_SUITE_P(
    E2E, DeviceEndings,
    ::testing::Values(
        EndingCase{"ChecksumMode", {"--checksum"}, 0, "", "ALGRM: eot 3072"},
        EndingCase{"LowerCaseTags", {"--scenario", "lowercase"}, 0, "", "algrm: eot 3072"},
        EndingCase{"MessageFromDevice", {"--scenario", "messg"}, 0, "", "ALGRM: eot 3072"},
        EndingCase{
            "ThreeRefusedPackets", {"--scenario", "nak", "--naks", "3"}, 0, "", "ALGRM: eot 3072"},
        EndingCase{
            "BlankPaddedBlockNumbers", {"--blank-numbers", "--echo"}, 0, "", "ALGRM: eot 3072"},
        // stage 8, detail 0: no error notification
        EndingCase{"DeviceError", {"--scenario", "error"}, 128, "", "ALGRM: host-gone 0"},
        // stage 2, detail 12 (unsupported), notified twice
        EndingCase{"UnsupportedTag", {"--scenario", "unsupported"}, 44, "00", "ALGRM: host-gone 0"},
        // stage 5, detail 0
        EndingCase{"ParametersBeforeAlgorithm",
                   {"--scenario", "parms-first"},
                   80,
                   "",
                   "PARMS: host-gone 0"},
        // stage 2, detail 5 (XMODEM aborted)
        EndingCase{"CancelDuringTransfer", {"--scenario", "can"}, 37, "00", "ALGRM: eot 3072"},
        // stage 2, detail 6: the sender gives up after ten refusals
        EndingCase{"TenRefusedPackets",
                   {"--scenario", "nak", "--naks", "10"},
                   38,
                   "00",
                   "ALGRM: eot 3072"},
        // stage 3, detail 3 after about 20 s of silence
        EndingCase{"SilentDevice", {"--scenario", "silent"}, 51, "", ""}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(FlashE2E, SuffixOfTheAlgorithmTagNamesBothFiles) {
    WriteFile("flashXYZ.bin", PatternBytes(500, 3));
    WriteFile("sourceXYZ.bin", PatternBytes(1000, 4));
    // The case's own --expect options come after Run's defaults.
    FlashRun run = Run({"--scenario", "suffix", "--expect-algorithm", Path("flashXYZ.bin"),
                        "--expect-image", Path("sourceXYZ.bin")});

    EXPECT_EQ(run.program.status, 0) << run.program.err;
    // 500 bytes round up to 4 packets of 128, which gives 512.
    EXPECT_EQ(run.device["transfer.1"], "ALXYZ: eot 512");
    EXPECT_EQ(run.device["algorithm"], "matches");
    EXPECT_EQ(run.device["image"], "matches");
    // A 1000-byte image fits in one block.
    EXPECT_EQ(run.device["blocks"], "1");
}

TEST_F(FlashE2E, MissingAlgorithmFileEndsWithFileOpenStage) {
    RemoveFile("flash509.bin");
    FlashRun run = Run({});

    EXPECT_EQ(run.program.status, 78);  // stage 4, detail 14
    std::string rest;
    ASSERT_TRUE(HasTwoSerialRows(run.log, &rest));
    // 78 = 4 * 16 + 14.
    EXPECT_EQ(rest, "00");  // the request failure, then the stage-4 report
    EXPECT_EQ(run.device["transfer.1"], "ALGRM: host-gone 0");
}

TEST_F(FlashE2E, MissingImageFileEndsWithFileOpenStage) {
    RemoveFile("source509.bin");
    FlashRun run = Run({});

    EXPECT_EQ(run.program.status, 78);
    std::string rest;
    ASSERT_TRUE(HasTwoSerialRows(run.log, &rest));
    EXPECT_EQ(rest, "0");
    // The algorithm went through, so the failure shows at the second transfer, the parameters.
    // Only one notification precedes it.
    EXPECT_EQ(run.device["transfer.2"], "PARMS: host-gone 0");
}

// Warnings before the device is woken go to standard error and change nothing: the run
// flashes on the defaults, logs as always and ends with 0.
TEST_F(FlashE2E, MissingSettingsFileIsSaidOnStandardErrorAndTheRunGoesOn) {
    RemoveFile("orvaneflash.INI");
    FlashRun run = Run({}, LogChannel::Stdout);

    EXPECT_EQ(run.program.status, 0) << run.program.err;
    const std::string warning = "The settings file " + Path("orvaneflash.INI") +
                                " was not found; the built-in defaults are in use.\n";
    EXPECT_NE(run.program.err.find(warning), std::string::npos) << run.program.err;
    // The warning goes only to standard error and never into the log.
    EXPECT_EQ(run.log.find("settings file"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("Orvane Dev Exit Code 0\n"), std::string::npos) << run.log;
    EXPECT_EQ(run.device["image"], "matches");
}

// The diagnostic channel shows what the device printed, line by line, and each request; the
// log and the run are as without it.
TEST_F(FlashE2E, DebugChannelShowsTheDevicesLines) {
    // Set only in the environment of the program's run, through extraEnv.
    m_programEnv = {"ORVANE_DEBUG=1"};
    FlashRun run = Run({"--scenario", "messg"});

    EXPECT_EQ(run.program.status, 0) << run.program.logErr;
    const std::string& err = run.program.logErr;
    size_t at = 0;
    for (const char* line :
         {"Resulting String:Tarnwick download program\n",
          "Resulting String:Erasing flash ... done\n", "Resulting String:ALGRM:\n",
          "Algorithm started, 3 sectors erased\n",  // after a stray byte of the transfer "Resulting
                                                    // String:MESSG:\n",
          "Resulting String:PARMS:\n", "Resulting String:ALLOK:\n"}) {
        // Each search starts where the last line was found, so the lines must appear in this
        // order.
        at = err.find(line, at);
        EXPECT_NE(at, std::string::npos) << line << " in\n" << err;
    }
    // The diagnostic lines stay off the log.
    EXPECT_EQ(run.log.find("Resulting String:"), std::string::npos) << run.log;
}

TEST_F(FlashE2E, BlockRequestOutsideTheImageIsRefusedWithoutData) {
    FlashRun run = Run({"--scenario", "out-of-range"});

    // 44 = 2 * 16 + 12.
    EXPECT_EQ(run.program.status, 44);  // a failed request, detail 12
    // The third transfer is the first block request, and it asks for block 3 of a three-block
    // image numbered from 0.
    EXPECT_EQ(run.device["transfer.3"], "BL003: host-gone 0");
    EXPECT_NE(run.program.logErr.find("block 3"), std::string::npos) << run.program.logErr;
}

TEST_F(FlashE2E, ImageOfMoreThanHundredBlocksSendsNoParameterBlock) {
    // Both the settings and the simulator use 128-byte blocks.
    WriteSettings({"Algorithm=flash.bin", "Image=source.bin", "BlockSize=128"});
    // 100 * 128 + 1 bytes need 101 blocks, one over the hundred, which the logged reason names.
    WriteFile("source509.bin", PatternBytes(100 * 128 + 1, 5));
    FlashRun run = Run({"--block-size", "128"});

    // 86 = 5 * 16 + 6.
    EXPECT_EQ(run.program.status, 86);  // stage 5, detail 6
    EXPECT_EQ(run.device["transfer.2"], "PARMS: host-gone 0");
    EXPECT_NE(run.program.logErr.find("101"), std::string::npos) << run.program.logErr;
    std::string rest;
    ASSERT_TRUE(HasTwoSerialRows(run.log, &rest));
    EXPECT_EQ(rest, "0") << "the reason belongs to the person, not to the log";
}

TEST_F(FlashE2E, BlockSizeThatIsNoMultipleOf128IsRejected) {
    // Neither 100 nor 0 is accepted, and the device never receives a parameter block.
    for (const char* size : {"100", "0"}) {
        WriteSettings(
            {"Algorithm=flash.bin", "Image=source.bin", std::string("BlockSize=") + size});
        FlashRun run = Run({});

        EXPECT_NE(run.program.status, 0) << size;
        EXPECT_NE(run.program.logErr.find("BlockSize"), std::string::npos) << run.program.logErr;
        EXPECT_EQ(run.device["params"], "none") << size;
    }
}

TEST_F(FlashE2E, DeviceThatVanishesEndsTheRun) {
    FlashRun run = Run({"--scenario", "vanish"});

    EXPECT_NE(run.program.status, 0);
    EXPECT_FALSE(run.program.timedOut);
    // The simulator reports why it ended, and that reason must be the scripted vanishing.
    EXPECT_EQ(run.device["result"], "failed: vanished by script");
}

TEST_F(FlashE2E, PortThatDoesNotExistEndsWithStageOne) {
    // A path in the work folder that was never created; no simulator runs.
    ChildResult program = RunProgramOnly(Path("no-such-tty"));

    // 17 = 1 * 16 + 1.
    EXPECT_EQ(program.status, 17);  // stage 1, detail 1
    // The log gets only the fixed open failure line.
    EXPECT_EQ(program.logOut, "Error reported from serial port during open.\n");
}

TEST_F(FlashE2E, DirFlashesWithTheFolderSettingsAndFilesFromAnywhere) {
    TempDir elsewhere;
    // The program starts in an unrelated folder, and --dir alone leads it to the settings and
    // files.
    m_programDir = elsewhere.Path();
    m_programArgs = {"--dir=" + m_work.Path()};

    FlashRun run = Run({});

    EXPECT_EQ(run.program.status, 0) << run.program.logErr;
    EXPECT_EQ(run.device["algorithm"], "matches");
    EXPECT_EQ(run.device["result"], "ok") << run.sim.out;
}

TEST_F(FlashE2E, BaudRateThePortRefusesNamesTheSettingItsFileAndHowItWasRead) {
    WriteSettings({"BaudRate=abc"});
    // A real pseudo-terminal lets the open succeed, so the failure comes from setting the rate.
    CPtyPair line;

    ChildResult program = RunProgramOnly(line.SlavePath());

    // Again stage 1, detail 1, as for a port that does not open.
    EXPECT_EQ(program.status, 17);
    EXPECT_NE(program.logErr.find(": baud rate 0 cannot be set (the setting BaudRate=abc in " +
                                  Path("orvaneflash.INI") +
                                  " is read as 0: a value that does not begin with a number reads "
                                  "as 0); write a rate the port takes, such as BaudRate=38400."),
              std::string::npos)
        << program.logErr;
}

}  // namespace
