// The program as a process: which front end ORVANE_UI and the display choose, and a
// windowed unattended run from start to exit.

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "child_process.h"
#include "simulated_device.h"
#include "summary_lines.h"
#include "temp_dir.h"

namespace {

// Limits in milliseconds for a whole program run, for the simulator to start, and for the
// simulator to finish once the program has exited.
constexpr int kRunTimeoutMs = 40000;
constexpr int kSimStartMs = 10000;
constexpr int kSimEndMs = 30000;
// The terminal front end draws an unattended run on standard error as plain lines.
constexpr const char* kTerminalLine = "Status: ";

class FrontEndProcess : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test writes an INI with the baud rate and two images of 600 and 5000 bytes into the
        // temporary directory that becomes the program's working directory.
        m_work.Write("orvaneflash.INI", "[orvaneflash]\nBaudRate=115200\n");
        m_work.Write("flash509.bin", std::string(600, 'a'));
        m_work.Write("source509.bin", std::string(5000, 'b'));
    }

    // The simulator's port; the simulator runs until sim is waited for.
    std::string StartDevice(CSimDevice& sim, const std::vector<std::string>& options = {}) {
        // The caller's options go after the connect timeout of 20000 and the linger-ms of 2000.
        std::vector<std::string> all = {"--connect-timeout-ms", "20000", "--linger-ms", "2000"};
        all.insert(all.end(), options.begin(), options.end());
        // A non-empty string from Start reports a failure, but EXPECT lets the test go on and
        // still return the port.
        EXPECT_EQ(sim.Start(DEVSIM_PATH, all, true, kSimStartMs), "");
        return sim.Port();
    }

    ChildLaunch Program(const std::string& port, std::vector<std::string> env) const {
        ChildLaunch program;
        // The port comes on the command line and the run is non-interactive, so nobody has to
        // click during the test.
        program.argv = {ORVANEFLASH_PATH, "port=" + port, "noninteractive"};
        program.workingDir = m_work.Path();
        program.extraEnv = std::move(env);
        return program;
    }

    TempDir m_work;
};

struct Choice {
    const char* name;
    std::vector<std::string> env;
    // Whether the terminal front end's "Status: " lines should appear on standard error.
    bool drawsOnStandardError;
};

TEST_F(FrontEndProcess, EachFrontEndFlashesTheDevice) {
    // Emptying DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM leaves no display, while "offscreen"
    // gives Qt one with no screen. An empty ORVANE_UI leaves the choice to the program.
    const Choice choices[] = {
        {"window asked for", {"ORVANE_UI=window", "QT_QPA_PLATFORM=offscreen"}, false},
        {"window chosen by itself", {"ORVANE_UI=", "QT_QPA_PLATFORM=offscreen"}, false},
        {"terminal asked for beside a display",
         {"ORVANE_UI=terminal", "QT_QPA_PLATFORM=offscreen"},
         true},
        {"terminal without a display",
         {"ORVANE_UI=", "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="},
         true},
        {"no view at all", {"ORVANE_UI=none", "QT_QPA_PLATFORM=offscreen"}, false},
    };
    for (const Choice& choice : choices) {
        SCOPED_TRACE(choice.name);
        CSimDevice sim;
        const ChildResult run = RunChild(Program(StartDevice(sim), choice.env), kRunTimeoutMs);
        EXPECT_EQ(run.status, 0) << run.err;
        // A run counts only if the program exits with 0 and the simulator's summary also reports
        // result ok.
        EXPECT_EQ(ParseSummaryLines(sim.Wait(kSimEndMs).out)["result"], "ok");
        EXPECT_EQ(run.err.find(kTerminalLine) != std::string::npos, choice.drawsOnStandardError)
            << run.err;
    }
}

TEST_F(FrontEndProcess, WindowAskedForWithoutADisplayEndsWithTheReason) {
    const ChildResult run =
        RunChild(Program("/dev/null",
                         {"ORVANE_UI=window", "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}),
                 kRunTimeoutMs);
    EXPECT_EQ(run.status, 160);
    EXPECT_NE(run.err.find("no display"), std::string::npos) << run.err;
}

TEST_F(FrontEndProcess, StopSignalEndsAWindowedRunAsCancelled) {
    CSimDevice sim;
    // At 1000 bytes per second the transfers are still running when the signal comes, and
    // --say-requests makes the simulator print each request so the test can wait for ALGRM.
    const std::string port = StartDevice(sim, {"--byte-rate", "1000", "--say-requests"});
    CChildProcess program;
    ASSERT_EQ(program.Start(Program(port, {"ORVANE_UI=window", "QT_QPA_PLATFORM=offscreen"})), "");
    // Past the handshake, while the slow line carries the transfers.
    const std::string said =
        sim.Process().ReadUntil(ChildStream::Out, "REQUEST ALGRM:", kRunTimeoutMs);
    ASSERT_NE(said.find("REQUEST ALGRM:"), std::string::npos) << said;
    kill(program.Pid(), SIGTERM);
    const ChildResult run = program.Wait(kRunTimeoutMs);
    EXPECT_FALSE(run.timedOut);
    // The expected status is 6 * 16, that is 96, and a timeout would mean the signal did not end
    // the run.
    EXPECT_EQ(run.status, 6 * 16) << run.err;
}

}  // namespace
