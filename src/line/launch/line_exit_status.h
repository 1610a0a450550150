#pragma once
// The launcher's own exit status, as its help text and manual page list it.

enum class LineExitStatus : int {
    AllFlashed = 0,  // every port was flashed
    SomeFailed = 1,  // at least one port still failed after its retries
    Usage = 2,       // the command line is wrong
    Stopped = 3,     // SIGINT, SIGTERM or SIGHUP stopped the runs
    NotStarted = 4,  // nothing was woken: the checks, the folder, the journal or the program
    // The journal did not take every row (a full disk, a lock held, a journal deleted or
    // replaced): the rows it did not take are in the output folder, or named on standard error.
    JournalFailed = 5,
};

constexpr int StatusValue(LineExitStatus status) { return static_cast<int>(status); }
