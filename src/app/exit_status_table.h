#pragma once
// Every exit code the program can record, with what it means to a person. The README's exit
// status table is checked against this one, and the help text prints it.

#include <cstdint>
#include <span>
#include <string_view>

struct ExitStatusRow {
    int32_t code;              // the recorded code: stage * 256 + detail, or -1000 / -1001
    std::string_view meaning;  // lower case, no full stop
};

std::span<const ExitStatusRow> ExitStatusTable();

// The meaning of a recorded code; empty for a code the program never records.
std::string_view ExitStatusMeaning(int32_t code);
