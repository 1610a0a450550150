#pragma once
// What each exit code that a run or the program around it records means to a person. The
// run's summary line names it; the program's own table adds the command line's codes.

#include <cstdint>
#include <span>
#include <string_view>

struct ExitStatusRow {
    int32_t code;              // the recorded code: stage * 256 + detail, or -1000 / -1001
    std::string_view meaning;  // lower case, no full stop
};

// Every stage-and-detail code, in the order of their stages.
std::span<const ExitStatusRow> StageExitStatusTable();

// The meaning of a stage-and-detail code; empty for one that is never recorded.
std::string_view StageExitStatusMeaning(int32_t code);
