#pragma once
// Every exit code the program can record, with what it means to a person. The README's exit
// status table is checked against this one, and the help text prints it.

#include <cstdint>
#include <span>
#include <string_view>

#include "flash/exit_status_meanings.h"

std::span<const ExitStatusRow> ExitStatusTable();

// The meaning of a recorded code; empty for a code the program never records.
std::string_view ExitStatusMeaning(int32_t code);
