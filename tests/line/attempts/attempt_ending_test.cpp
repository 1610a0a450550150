// How an attempt's ending is told from its events and its exit status, and whether a retry
// can help.
#include "line/attempts/attempt_ending.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace {

// The first field of a ProcessEnd tells a signal from an exit. Exited puts the exit status in the
// second field, and Killed puts the signal's number there.
ProcessEnd Exited(int status) { return {false, status}; }
ProcessEnd Killed(int signal) { return {true, signal}; }

// One row of the table gives what goes into an AttemptRecord: the process end, whether a stop was
// asked for, a code from the events and the result a run_end gave. It also gives what
// CompleteAttempt must leave in the record.
struct EndingCase {
    const char* name;
    ProcessEnd end;
    bool stopAsked;
    std::optional<int32_t> eventCode;  // from a run_end event
    std::string result;
    int exitStatus;
    std::optional<int32_t> code;
    std::optional<int> stage;
    std::optional<int> detail;
    std::string whyStart;
    const char* runEnd = nullptr;  // the result its run_end event gave; none without
};

// In every row with a code, it equals stage times 256 plus detail: 2048 is 8×256+0, 771 is 3×256+3
// and 544 is 2×256+32. The event's code 544 is kept with status 255, but status 17 overrides an
// event's 2048 with 257. Statuses 1 and 127 and any signal leave code, stage and detail empty. A
// signal's exit status is 128 plus its number: 137 and 139 here.
TEST(AttemptEnding, DecodesTheExitStatusWithTheProgramsTable) {
    const std::vector<EndingCase> cases = {
        {"success", Exited(0), false, std::nullopt, "ok", 0, 0, 0, 0, "", "ok"},
        {"status 0 without a run_end", Exited(0), false, std::nullopt, "failed", 0, 0, 0, 0,
         "orvaneflash ended with status 0 but its event stream never told"},
        {"status 0 from a run that failed", Exited(0), false, std::nullopt, "failed", 0, 0, 0, 0,
         "orvaneflash ended with status 0 but its event stream says the run failed", "failed"},
        {"a run that succeeded and a failing status", Exited(128), false, std::nullopt, "failed",
         128, 2048, 8, 0, "Its event stream says the run succeeded, but orvaneflash ended", "ok"},
        {"device error", Exited(128), false, std::nullopt, "failed", 128, 2048, 8, 0,
         "orvaneflash ended with status 128 (code 2048): the device reported \"ERROR:\""},
        {"silent", Exited(51), false, std::nullopt, "failed", 51, 771, 3, 3, "orvaneflash"},
        {"stopped by its signal", Exited(96), true, std::nullopt, "stopped", 96, 1536, 6, 0, ""},
        {"a code eight bits cannot hold", Exited(255), false, 0x0220, "failed", 255, 0x0220, 2,
         0x20, "orvaneflash ended with status 255 (code 544)"},
        {"an event code the status contradicts", Exited(17), false, 2048, "failed", 17, 257, 1, 1,
         ""},
        {"a status never recorded", Exited(1), false, std::nullopt, "failed", 1, std::nullopt,
         std::nullopt, std::nullopt, "orvaneflash ended with status 1, which it never records."},
        {"could not run", Exited(127), false, std::nullopt, "failed", 127, std::nullopt,
         std::nullopt, std::nullopt, "orvaneflash could not be run"},
        {"killed after a stop", Killed(SIGKILL), true, std::nullopt, "stopped", 137, std::nullopt,
         std::nullopt, std::nullopt, "orvaneflash was ended by SIGKILL."},
        {"crashed", Killed(SIGSEGV), false, std::nullopt, "failed", 139, std::nullopt, std::nullopt,
         std::nullopt, "orvaneflash was ended by SIGSEGV."},
    };
    // runEnd marks the record as ended by a run_end event, so the two status-0 failures differ
    // only in whether the events told nothing or told of a failure.
    for (const EndingCase& c : cases) {
        AttemptRecord a;
        a.stopAsked = c.stopAsked;
        a.code = c.eventCode;
        if (c.runEnd != nullptr) {
            a.runEnded = true;
            a.result = ResultNamed(c.runEnd);
        }
        CompleteAttempt(&a, c.end);
        EXPECT_EQ(ResultName(a.result), c.result) << c.name;
        EXPECT_EQ(a.exitStatus, c.exitStatus) << c.name;
        EXPECT_EQ(a.code, c.code) << c.name;
        EXPECT_EQ(a.stage, c.stage) << c.name;
        EXPECT_EQ(a.detail, c.detail) << c.name;
        // An empty whyStart matches any why, so those rows check only the other fields.
        EXPECT_TRUE(a.why.starts_with(c.whyStart)) << c.name << ": " << a.why;
        // meaning is filled exactly when a code was found, from whichever source gave it.
        EXPECT_EQ(a.meaning.empty(), !a.code) << c.name;
    }
}

// A why already set from the events is kept as it was, while meaning is still filled from the code
// that status 128 gives.
TEST(AttemptEnding, KeepsTheWhyLineTheEventsGave) {
    AttemptRecord a;
    a.why = "The device reported an error: Flash controller reports a fault";
    CompleteAttempt(&a, Exited(128));
    EXPECT_EQ(a.why, "The device reported an error: Flash controller reports a fault");
    EXPECT_EQ(a.meaning, "the device reported \"ERROR:\" (non-interactive)");
}

// Endings that may pass allow a retry: a device error, silence, a time-out, a busy port and a
// crash. A missing or forbidden port, a port failure with no errno name, a missing file, an
// unusable block size, a program that could not run, a stop and a success do not allow one.
TEST(AttemptEnding, RetriesOnlyWhereAnotherAttemptCouldEndOtherwise) {
    const std::vector<std::tuple<const char*, int, std::string, bool>> cases = {
        {"device error", 128, "", true},
        {"silent device", 51, "", true},
        {"time-out", 42, "", true},
        {"port busy", 17, "EBUSY", true},
        {"port missing", 17, "ENOENT", false},
        {"permission denied", 17, "EACCES", false},
        {"port failed, reason unknown", 17, "", false},
        {"file missing", 78, "", false},
        {"block size unusable", 86, "", false},
        {"could not run", 127, "", false},
        {"stopped", 96, "", false},
        {"success", 0, "", false},
    };
    for (const auto& [name, status, portErrno, retried] : cases) {
        AttemptRecord a;
        a.portErrno = portErrno;
        // For a non-zero status the record starts with runEnded false and result None, so only
        // CompleteAttempt's reading of the status decides.
        a.runEnded = status == 0;  // a success says so in its stream too
        a.result = status == 0 ? AttemptResult::Ok : AttemptResult::None;
        CompleteAttempt(&a, Exited(status));
        EXPECT_EQ(RetryCanHelp(a), retried) << name;
    }
    AttemptRecord crashed;
    CompleteAttempt(&crashed, Killed(SIGSEGV));
    EXPECT_TRUE(RetryCanHelp(crashed));
}

}  // namespace
