/*
 * Checks how the application composes a stage and a detail into one exit code, and how that code
 * maps to the eight-bit status a parent process sees. Also checks that ending without the stdout
 * option returns the code without the exit pause.
 */
#include "app/exit_code.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "app/flash_utility_app.h"

namespace {

TEST(ExitCode, StageAndDetailAreCutToSevenBitsAndTheLastCallWins) {
    CFlashUtilityApp app;
    EXPECT_EQ(app.GetExitCode(), 0);
    // Each part keeps its low 7 bits, and the stage is shifted left by 8. So 0x85 becomes 5, 0x90
    // becomes 0x10, and together they give 0x0510.
    EXPECT_EQ(app.SetExitCode(0x85, 0x90), 0x0510);
    EXPECT_EQ(app.GetExitCode(), 0x0510);
    EXPECT_EQ(app.SetExitCode(7, 3), 1795);
    EXPECT_EQ(app.SetExitCode(0x7F, 0x7F), 0x7F7F);
    EXPECT_EQ(app.GetExitCode(), 0x7F7F);
}

TEST(ExitCode, EveryRecordedRowKeepsItsStageAndDetailInEightBits) {
    struct Row {
        int stage;
        int detail;
        int code;    // the full composed value
        int status;  // what a parent sees on this system
    };
    // For each listed row the status is the stage times 16 plus the detail; for example, stage 7
    // with detail 3 gives 115.
    std::vector<Row> rows = {
        {0, 0, 0, 0},      {1, 0, 256, 16},   {1, 1, 257, 17},   {3, 3, 771, 51},
        {4, 14, 1038, 78}, {5, 0, 1280, 80},  {5, 8, 1288, 88},  {5, 9, 1289, 89},
        {6, 0, 1536, 96},  {7, 3, 1795, 115}, {8, 0, 2048, 128}, {9, 0, 2304, 144},
    };
    // Stage 2 is listed with every detail from 0 to 15, each giving status 32 plus the detail.
    for (int linkStatus = 0; linkStatus <= 15; ++linkStatus) {
        rows.push_back({2, linkStatus, 512 + linkStatus, 32 + linkStatus});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(ComposeExitCode(row.stage, row.detail), row.code);
        EXPECT_EQ(EightBitExitStatus(row.code), row.status);
    }
}

TEST(ExitCode, CodeOutsideTheTableNeverReadsAsSuccess) {
    // A stage or detail above 15 does not fit in four bits. Such a code maps to 255 rather than to
    // a status that could wrap to 0.
    EXPECT_EQ(EightBitExitStatus(0x0510), 255);  // detail 16
    EXPECT_EQ(EightBitExitStatus(0x1000), 255);  // stage 16 would wrap to 0
    EXPECT_EQ(EightBitExitStatus(0x7F7F), 255);
}

TEST(ExitCode, ExitProcessingWithoutStdoutReturnsTheCodeAtOnce) {
    CFlashUtilityApp app;
    app.SetExitCode(EXIT_HANDSHAKE, 3);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(app.ExitInstance(), 1795);
    // The exit pause (5 s) belongs to "stdout" only.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
