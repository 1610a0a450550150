#pragma once
// Every exit code the program can record, with what it means to a person. The README's exit
// status table is checked against this one, and the help text prints it.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "flash/exit_status_meanings.h"

std::span<const ExitStatusRow> ExitStatusTable();

// The meaning of a recorded code; empty for a code the program never records.
std::string_view ExitStatusMeaning(int32_t code);

// The recorded code behind a process's exit status: 0 for 0, the code of the table's row
// with that status, nothing for a status no row gives (255 among them).
std::optional<int32_t> RecordedCodeOfStatus(int status);
