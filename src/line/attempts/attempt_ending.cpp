#include "line/attempts/attempt_ending.h"

#include <array>
#include <cstring>
#include <string_view>

#include "app/exit_code.h"
#include "app/exit_status_table.h"
#include "flash/exit_stage.h"
#include "link/link_status.h"

namespace {

constexpr int kSignalStatusBase = 128;  // as shells report a process a signal ended
constexpr int32_t kStoppedCode = ComposeExitCode(EXIT_CANCELLED, 0);
constexpr int32_t kPortNotOpenCode = ComposeExitCode(EXIT_PORT, LINK_NOT_OPEN);
constexpr int32_t kUnusableLayoutCode = ComposeExitCode(EXIT_IMAGE, LINK_DATA_ERROR);
// The exit status table's words for status 255.
constexpr const char* kUnrecordedMeaning = "a code the program does not record (never success)";

// errno names of a port that a second try cannot open either.
constexpr std::array<std::string_view, 5> kHopelessPortErrors = {"ENOENT", "ENODEV", "ENXIO",
                                                                 "EACCES", "EPERM"};

std::string SignalName(int signal) {
    const char* abbreviation = sigabbrev_np(signal);
    return abbreviation != nullptr ? std::string("SIG") + abbreviation
                                   : "signal " + std::to_string(signal);
}

void DecodeCode(AttemptRecord* a) {
    // The events' code stands when it is the one the process ended with; it keeps what the
    // eight bits of a status cannot hold (status 255).
    if (!a->code || ShellExitStatus(*a->code) != a->exitStatus) {
        a->code = RecordedCodeOfStatus(a->exitStatus);
    }
    if (!a->code) {
        a->stage.reset();
        a->detail.reset();
        a->meaning.clear();
        return;
    }
    if (*a->code >= 0) {
        a->stage = *a->code >> 8;
        a->detail = *a->code & 0xFF;
    }
    const std::string_view meaning = ExitStatusMeaning(*a->code);
    if (*a->code == 0) {
        a->meaning = "nothing failed";
    } else {
        a->meaning = meaning.empty() ? kUnrecordedMeaning : std::string(meaning);
    }
}

std::string ExitWhy(const AttemptRecord& a) {
    const std::string status = std::to_string(a.exitStatus);
    if (!a.code && a.exitStatus == kCouldNotRunStatus) {
        return "orvaneflash could not be run (status " + status + "); its standard error says why.";
    }
    if (!a.code) return "orvaneflash ended with status " + status + ", which it never records.";
    return "orvaneflash ended with status " + status + " (code " + std::to_string(*a.code) +
           "): " + a.meaning + ".";
}

}  // namespace

void CompleteAttempt(AttemptRecord* a, const ProcessEnd& end) {
    if (end.signalled) {
        const int signal = end.value;
        a->exitStatus = kSignalStatusBase + signal;
        a->code.reset();
        a->stage.reset();
        a->detail.reset();
        a->meaning.clear();
        a->result = a->stopAsked ? AttemptResult::Stopped : AttemptResult::Failed;
        if (a->why.empty() || a->result == AttemptResult::Failed) {
            a->why = "orvaneflash was ended by " + SignalName(signal) + ".";
        }
        return;
    }
    // What the run's own stream said; only the stream and the status together make success.
    const AttemptResult told = a->runEnded ? a->result : AttemptResult::None;
    a->exitStatus = end.value;
    DecodeCode(a);
    if (a->exitStatus == 0 && told == AttemptResult::Ok) {
        a->result = AttemptResult::Ok;
        a->why.clear();
    } else if (a->exitStatus == 0) {
        a->result = AttemptResult::Failed;
        a->why = told == AttemptResult::None
                     ? "orvaneflash ended with status 0 but its event stream never told "
                       "how its run ended (no run_end): not counted as flashed."
                     : std::string(
                           "orvaneflash ended with status 0 but its event stream says "
                           "the run ") +
                           ResultName(told) + (a->why.empty() ? "." : ": " + a->why);
    } else {
        a->result = a->code == kStoppedCode ? AttemptResult::Stopped : AttemptResult::Failed;
        if (a->why.empty()) a->why = ExitWhy(*a);
        if (told == AttemptResult::Ok) {
            a->why = "Its event stream says the run succeeded, but " + ExitWhy(*a);
        }
    }
}

bool RetryCanHelp(const AttemptRecord& a) {
    if (a.result != AttemptResult::Failed) return false;
    for (std::string_view hopeless : kHopelessPortErrors) {
        if (a.portErrno == hopeless) return false;
    }
    if (!a.code) return a.exitStatus != kCouldNotRunStatus;
    if (*a.code < 0) return false;  // the command line itself
    if ((*a.code >> 8) == EXIT_FILE_OPEN || *a.code == kUnusableLayoutCode) return false;
    // Without the port's errno a missing port cannot be told from a busy one.
    if (*a.code == kPortNotOpenCode && a.portErrno.empty()) return false;
    return true;
}
