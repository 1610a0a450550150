// What a person reads on standard error when an unattended run ends: one line that says why,
// then the summary, each once, among the window's plain lines.

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "e2e_fixture.h"

namespace {

// Counts matches, overlapping ones included, because each search restarts one byte after the last
// hit: "aa" in "aaa" counts 2. The test uses this to prove that a line is written exactly once.
size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// One unattended run. The device arguments, the settings and the removed file set up the failure;
// why and summary are the texts expected on standard error.
struct ReasonCase {
    const char* name;
    std::vector<std::string> simArgs;
    std::vector<std::string> settings;  // empty: the fixture's
    const char* removed;                // a file taken away first, or null
    const char* why;                    // "{dir}" stands for the working directory
    const char* summary;                // the summary's start
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const ReasonCase& c, std::ostream* os) { *os << c.name; }

class RunReasons : public FlashE2E, public ::testing::WithParamInterface<ReasonCase> {};

TEST_P(RunReasons, StandardErrorSaysWhyOnceAndEndsWithTheSummary) {
    const ReasonCase& c = GetParam();
    // These changes to the fixture's files come before Run, so the program sees them when it
    // starts.
    if (!c.settings.empty()) WriteSettings(c.settings);
    if (c.removed != nullptr) RemoveFile(c.removed);
    // The run also writes an event log, and EventsAgree checks it against the exit status the
    // program returned.
    m_programArgs = {"--events=" + Path("run.jsonl")};
    FlashRun run = Run(c.simArgs);
    EXPECT_TRUE(EventsAgree(Path("run.jsonl"), run.program.status));

    std::string why = c.why;
    // Replaces only the first "{dir}" (5 characters) with Path("") minus its last character, so
    // the template's own "/" before the file name is not doubled.
    if (const size_t at = why.find("{dir}"); at != std::string::npos) {
        why.replace(at, 5, Path("").substr(0, Path("").size() - 1));
    }
    const std::string& err = run.program.logErr;
    // The summary must appear exactly once, even in the Success case, which has no reason line.
    EXPECT_EQ(Occurrences(err, c.summary), 1u) << err;
    // An empty why, as in Success, means no reason line is expected.
    if (why.empty()) return;
    EXPECT_EQ(Occurrences(err, why), 1u) << err;
    // Both texts occur once, so find gives their only positions and this compares their order.
    EXPECT_LT(err.find(why), err.find(c.summary)) << err;
}

// The generator turns each case's name field into the test's name suffix.
INSTANTIATE_TEST_SUITE_P(
    E2E, RunReasons,
    ::testing::Values(
        ReasonCase{"Success",
                   {},
                   {},
                   nullptr,
                   "",
                   "Flash complete: 74604 bytes (3 image blocks, the algorithm file and the "
                   "parameter block) sent in "},
        ReasonCase{"DeviceError",
                   {"--scenario", "verify-fail"},
                   {},
                   nullptr,
                   "The device reported an error: ",
                   "Run failed, code 2048: the device reported \"ERROR:\" (non-interactive); "
                   "74604 of 74604 bytes (3 of 3 blocks) sent in "},
        ReasonCase{"SilentAfterTheWakeUp",
                   {"--scenario", "silent"},
                   {},
                   nullptr,
                   "The device answered the wake-up but sent no request within 20 s (port ",
                   "Run failed, code 771: the device was silent for about 20 s"},
        ReasonCase{"MuteDuringTheAlgorithm",
                   {"--scenario", "mute"},
                   {},
                   nullptr,
                   "Sending the algorithm file {dir}/flash509.bin failed: the device did not "
                   "answer in time (time-out).",
                   "Run failed, code 522: the device did not answer a transfer in time; nothing "
                   "sent in "},
        ReasonCase{"MissingImage",
                   {},
                   {},
                   "source509.bin",
                   "Cannot open the image file {dir}/source509.bin: No such file or directory.",
                   "Run failed, code 1038: an image or algorithm file could not be opened; 3000 "
                   "bytes sent in "},
        ReasonCase{"UnusableBlockSize",
                   {},
                   {"Algorithm=flash.bin", "Image=source.bin", "BlockSize=100"},
                   nullptr,
                   "The BlockSize setting 100 is not a positive multiple of 128. Only the "
                   "algorithm file (3000 bytes) was sent.",
                   "Run failed, code 1286: "},
        ReasonCase{"HangUpInABlock",
                   {"--scenario", "hangup", "--hangup-after", "1"},
                   {},
                   nullptr,
                   "Sending block 1 of 3 failed: reading from the port failed",
                   "Run failed, code 523: "}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(FlashE2E, SigtermSaysWhereTheRunWasStopped) {
    m_programArgs = {"--events=" + Path("run.jsonl")};
    // The callback receives the running program. The expected lines show that the stop lands while
    // the algorithm file is being sent.
    FlashRun run = Run({"--scenario", "mute"}, LogChannel::ParentFifos, kProgramTimeoutMs,
                       [](CChildProcess& program) { StopWhenSending(program); });
    EXPECT_TRUE(EventsAgree(Path("run.jsonl"), run.program.status));

    const std::string& err = run.program.logErr;
    // The reason line and the summary each name the stage once; the summary carries code 1536 and
    // the word cancelled.
    EXPECT_EQ(Occurrences(err, "Stopped while sending the algorithm file "), 1u) << err;
    EXPECT_EQ(Occurrences(err, "Run stopped while sending the algorithm file "), 1u) << err;
    EXPECT_NE(err.find(", code 1536: cancelled: "), std::string::npos) << err;
}

TEST_F(FlashE2E, ATricklingDeviceIsToldOnceWithWhatIsAwaitedAndForHowLong) {
    // The trickle notice ends with these words, and the callback waits for them before stopping
    // the program.
    constexpr const char* kNoticeEnd = "KiB come without one.";
    FlashRun run = Run({"--scenario", "trickle", "--linger-ms", "60000"}, LogChannel::ParentFifos,
                       kProgramTimeoutMs, [&](CChildProcess& program) {
                           program.ReadUntil(ChildStream::LogErr, kNoticeEnd, kProgramTimeoutMs);
                           // SIGTERM ends the run once the notice is out; otherwise the run could
                           // wait up to the 5 minutes the notice announces.
                           kill(program.Pid(), SIGTERM);
                       });

    const std::string& err = run.program.logErr;
    // The notice must be given once and not repeated while the run keeps waiting.
    EXPECT_EQ(Occurrences(err, kNoticeEnd), 1u) << err;
    EXPECT_NE(err.find(" but no request for 20 s while waiting for the device's answer to the "
                       "wake-up (port "),
              std::string::npos)
        << err;
    // 4 min 40 s more, plus the 20 s already waited, make the 5 minutes in all.
    EXPECT_NE(err.find(", BaudRate 115200); the run waits for one 4 min 40 s more at most (5 "
                       "minutes in all), less if 64 KiB come without one."),
              std::string::npos)
        << err;
    EXPECT_EQ(run.device["result"], "failed: trickled by script");
}

}  // namespace
