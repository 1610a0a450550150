/*
 * Checks the program's table of recorded exit codes three ways: against the statuses a shell sees,
 * against the exit status table written in the program reference, and against every code a run
 * ending or a failed transfer can produce. ShellStatus takes the low 8 bits of negative codes and
 * the eight-bit mapping of the others, so both kinds can be compared on one scale.
 */
#include "app/exit_status_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/exit_code.h"
#include "flash/run_ending.h"
#include "link/link_status.h"

namespace {

// The status this system's shell sees: the low 8 bits of what the program passes to exit.
int ShellStatus(int32_t code) { return code < 0 ? (code & 0xFF) : EightBitExitStatus(code); }

// Lays a row out exactly as the reference writes it, so the set comparison below matches rows text
// for text.
std::string Row(int status, const std::string& code, std::string_view meaning) {
    return "| " + std::to_string(status) + " | " + code + " | " + std::string(meaning) + " |";
}

// The rows of the exit status table in the program's reference, as written.
std::set<std::string> ReadmeRows() {
    std::ifstream readme(ORVANE_PROGRAM_REFERENCE);
    std::string line;
    // Skips lines up to the heading. If the heading is missing, the whole file is read and the set
    // comes out empty.
    while (std::getline(readme, line) && line != "| Status | Code | Meaning |") {
    }
    std::getline(readme, line);  // the rule under the heading
    std::set<std::string> rows;
    while (std::getline(readme, line) && line.starts_with("|")) rows.insert(line);
    return rows;
}

}  // namespace

// Status 0 means success and 255 means an unrecorded code, so no recorded code may take either,
// and no two codes may share a status.
TEST(ExitStatusTable, EveryCodeHasItsOwnStatusAndNoneReadsAsSuccess) {
    std::set<int> statuses;
    for (const ExitStatusRow& row : ExitStatusTable()) {
        const int status = ShellStatus(row.code);
        EXPECT_NE(status, 0) << row.code;
        EXPECT_NE(status, 255) << row.code;
        EXPECT_TRUE(statuses.insert(status).second) << "status " << status << " twice";
        EXPECT_EQ(ExitStatusMeaning(row.code), row.meaning);
    }
    // Stage EXIT_RUN with detail 1 is not recorded, so it has no meaning.
    EXPECT_EQ(ExitStatusMeaning(ComposeExitCode(EXIT_RUN, 1)), "");
}

TEST(ExitStatusTable, TheReferenceListsEveryCodeAsTheProgramDoes) {
    std::set<std::string> expected;
    for (const ExitStatusRow& row : ExitStatusTable()) {
        expected.insert(Row(ShellStatus(row.code), std::to_string(row.code), row.meaning));
    }
    // The catch-all row for unrecorded codes must appear in the reference as well.
    expected.insert(Row(255, "any other", "a code the program does not record (never success)"));
    const std::set<std::string> written = ReadmeRows();
    // Checking in both directions reports rows the reference lacks and rows it lists that the
    // program does not record.
    for (const std::string& row : expected)
        EXPECT_TRUE(written.contains(row)) << "missing: " << row;
    for (const std::string& row : written) EXPECT_TRUE(expected.contains(row)) << "extra: " << row;
}

TEST(ExitStatusTable, EveryCodeARunCanEndWithIsListed) {
    std::vector<EndingRecord> endings;
    // Walks every enumerator value from 0 through Success. RequestFailedNonInteractive is skipped
    // here because its code depends on the transfer code, which the next loop supplies.
    for (int ending = 0; ending <= static_cast<int>(RunEnding::Success); ++ending) {
        if (static_cast<RunEnding>(ending) == RunEnding::RequestFailedNonInteractive) continue;
        endings.push_back(DescribeEnding(static_cast<RunEnding>(ending), 0));
    }
    // The codes a failed transfer returns.
    for (const int32_t code :
         {LINK_XMODEM_ABORTED, LINK_DATA_ERROR, LINK_PACKET_COUNT_ERROR, LINK_ALLOC_ERROR,
          LINK_FILE_READ_ERROR, LINK_TIMEOUT, LINK_READ_ERROR, LINK_UNSUPPORTED_COMMAND,
          LINK_WRITE_ERROR, LINK_FILE_OPEN_ERROR, LINK_INVALID_CONTROL_CHAR}) {
        endings.push_back(DescribeEnding(RunEnding::RequestFailedNonInteractive, code));
    }
    for (const EndingRecord& ending : endings) {
        // Endings that carry no exit code have nothing to look up.
        if (!ending.exitCode) continue;
        const int32_t code = ComposeExitCode(ending.exitCode->stage, ending.exitCode->code);
        EXPECT_NE(ExitStatusMeaning(code), "") << code;
    }
}

TEST(ExitStatusTable, EveryStatusLeadsBackToItsCode) {
    for (const ExitStatusRow& row : ExitStatusTable()) {
        EXPECT_EQ(ShellExitStatus(row.code), ShellStatus(row.code)) << row.code;
        EXPECT_EQ(RecordedCodeOfStatus(ShellStatus(row.code)), row.code) << row.meaning;
    }
    // Status 0 leads back to code 0, and 24 leads back to -1000, whose low 8 bits are 24.
    EXPECT_EQ(RecordedCodeOfStatus(0), 0);
    EXPECT_EQ(RecordedCodeOfStatus(128), 2048);  // a device "ERROR:"
    EXPECT_EQ(RecordedCodeOfStatus(24), -1000);
    for (int unknown : {1, 18, 255}) EXPECT_EQ(RecordedCodeOfStatus(unknown), std::nullopt);
}
