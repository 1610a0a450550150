/*
 * Builds one table of exit codes and their meanings on first use, the stage rows first and the
 * command line's own after. Lookups walk it from the start, so the first matching row wins.
 */
#include "app/exit_status_table.h"

#include <vector>

#include "app/exit_code.h"
#include "app/flash_command_line_info.h"
#include "app/person_options.h"

namespace {

// The stages' codes, then the command line's own.
const std::vector<ExitStatusRow>& Rows() {
    // A function-local static is built once, at the first call, and the language makes that first
    // build thread-safe.
    static const std::vector<ExitStatusRow> rows = [] {
        const std::span<const ExitStatusRow> stages = StageExitStatusTable();
        std::vector<ExitStatusRow> all(stages.begin(), stages.end());
        all.push_back({kShortComPortExitCode, "port option too short (c...)"});
        all.push_back({kShortPortExitCode, "port option too short (p...)"});
        all.push_back({kUnusableFolderExitCode, "--dir names a folder the program cannot work in"});
        all.push_back({kUnusableEventsExitCode,
                       "--events names no place the event stream can go (or - with stdout)"});
        return all;
    }();
    return rows;
}

}  // namespace

std::span<const ExitStatusRow> ExitStatusTable() { return Rows(); }

std::string_view ExitStatusMeaning(int32_t code) {
    for (const ExitStatusRow& row : Rows()) {
        if (row.code == code) return row.meaning;
    }
    return {};
}

std::optional<int32_t> RecordedCodeOfStatus(int status) {
    if (status == 0) return 0;
    for (const ExitStatusRow& row : Rows()) {
        // Rows are compared by the status a shell would see, so status 23 finds -1001, and a
        // status two codes share gives the earlier row.
        if (ShellExitStatus(row.code) == status) return row.code;
    }
    return std::nullopt;
}
