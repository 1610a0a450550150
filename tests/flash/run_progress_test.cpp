// The whole run's progress: blocks, bytes of the total, rate and time left, and when it is
// worth showing again; and the lines that say where a run stood.
#include "flash/run_progress.h"

#include <gtest/gtest.h>

#include "flash/run_reasons.h"
#include "link/link_status.h"

namespace {

// Bytes of the algorithm file.
constexpr uint64_t kAlgorithm = 3000;
// Algorithm, the 1604-byte parameter block, then the image's three blocks: 3000 + 1604 + 32768 +
// 32768 + 4464 = 74604 bytes, the figure the final progress line shows.
constexpr uint64_t kTotal = kAlgorithm + 1604 + 32768 + 32768 + 4464;

// A tally that has sent the algorithm and the parameter block, over two seconds.
CRunTally DescribedImage() {
    // Times are in milliseconds: the algorithm starts at 0 and the parameters at 1000, so a
    // snapshot at 2000 counts two seconds of run.
    CRunTally tally;
    tally.StartTransfer(RunPhase::SendingAlgorithm, kAlgorithm, 0);
    tally.EndTransfer(true);
    // The three block sizes set blocks to 3 and complete the byte total.
    tally.ImageDescribed({32768, 32768, 4464});
    tally.StartTransfer(RunPhase::SendingParameters, 1604, 1000);
    tally.EndTransfer(true);
    return tally;
}

TEST(RunProgress, CountsBlocksBytesRateAndTimeLeftAndReaches100OnlyAtSuccess) {
    CRunTally tally = DescribedImage();
    // Block index 0 at 50% counts 16384 of its 32768 bytes as sent, so bytesSent is 3000 + 1604 +
    // 16384 = 20988.
    tally.StartTransfer(RunPhase::SendingBlock, 32768, 2000, 0);
    tally.TransferPercent(50);
    RunProgress p = tally.Snapshot(2000);
    EXPECT_EQ(p.block, 1u);
    EXPECT_EQ(p.blocks, 3u);
    EXPECT_EQ(p.bytesTotal, kTotal);
    EXPECT_EQ(p.bytesSent, kAlgorithm + 1604 + 16384);
    // 20988 * 100 / 74604 = 28.13, truncated to 28.
    EXPECT_EQ(p.percent, static_cast<int>((kAlgorithm + 1604 + 16384) * 100 / kTotal));
    // 20988 bytes over 2 s gives 10494 bytes per second.
    EXPECT_EQ(p.bytesPerSecond, (kAlgorithm + 1604 + 16384) / 2);
    const uint64_t rate = *p.bytesPerSecond;
    // Rounded up: 74604 - 20988 = 53616 bytes left, and (53616 + 10493) / 10494 = 6 seconds, not
    // the 5 that plain division gives.
    EXPECT_EQ(p.secondsLeft, static_cast<int64_t>((kTotal - p.bytesSent + rate - 1) / rate));

    // A block asked for twice counts once; every byte sent is still short of success.
    tally.EndTransfer(true);
    // Block 0 was already finished above and is sent again here; the total must still come out at
    // exactly 74604, not 32768 more.
    for (uint32_t i = 0; i < 3; ++i) {
        tally.StartTransfer(RunPhase::SendingBlock, i == 2 ? 4464 : 32768, 3000, i);
        tally.EndTransfer(true);
    }
    p = tally.Snapshot(4000);
    EXPECT_EQ(p.bytesSent, kTotal);
    EXPECT_EQ(p.block, 3u);
    // All bytes are sent, yet the percent stops at 99 until Complete marks success.
    EXPECT_EQ(p.percent, 99);
    tally.Complete();
    p = tally.Snapshot(4000);
    EXPECT_EQ(p.percent, 100);
    EXPECT_FALSE(p.secondsLeft);
    // 74604 bytes over 4 s is 18651 B/s, shown as 18.6 kB/s: a kB here is 1000 bytes and the
    // figure is cut to one decimal, not rounded.
    EXPECT_EQ(run_reason::Progress(p),
              "Overall: block 3 of 3, 74604 of 74604 bytes (100%), 18.6 kB/s, done");
}

TEST(RunProgress, AFailedTransferAddsNothingAndNoRateBeforeASecond) {
    CRunTally tally;
    // The transfer starts at 500 ms; 40% of 3000 is the 1200 bytes expected below.
    tally.StartTransfer(RunPhase::SendingAlgorithm, kAlgorithm, 500);
    tally.TransferPercent(40);
    EXPECT_EQ(tally.Snapshot(900).bytesSent, 1200u);
    // At 900 ms only 400 ms have passed, under the second needed before a rate is given.
    EXPECT_FALSE(tally.Snapshot(900).bytesPerSecond);
    EXPECT_EQ(tally.Snapshot(900).bytesTotal, 0u);  // unknown before the parameter block
    tally.EndTransfer(false);
    // The failed transfer's 1200 partial bytes are dropped, not kept as sent.
    EXPECT_EQ(tally.Snapshot(2000).bytesSent, 0u);
    EXPECT_FALSE(tally.AlgorithmSent());
}

TEST(RunProgress, IsShownAgainOnlyForANewPercentOrBlockOrAfterASecondForTheRate) {
    CRunTally tally = DescribedImage();
    tally.StartTransfer(RunPhase::SendingBlock, 32768, 2000, 0);
    ASSERT_TRUE(tally.Changed(2000));  // a new block
    int shown = 0;
    // 255 packets, one per millisecond, take the block percent from 0 to 99.
    for (int packet = 1; packet < 256; ++packet) {
        tally.TransferPercent(packet * 100 / 256);
        if (tally.Changed(2000 + packet)) ++shown;  // under a second for the whole block
    }
    EXPECT_LE(shown, 100);
    // The block is 32768 of 74604 bytes, about 44% of the total, so the overall percent moves
    // roughly 44 times; the bounds leave room for rounding.
    EXPECT_GT(shown, 30);  // the block is 44% of the total
    tally.TransferPercent(99);
    // 99 was already the last packet's value (255 * 100 / 256), and no second has passed.
    EXPECT_FALSE(tally.Changed(2300));
    EXPECT_TRUE(tally.Changed(3300));  // a second later the rate has moved
    // Only 100 ms since the showing at 3300.
    EXPECT_FALSE(tally.Changed(3400));
}

TEST(RunReasons, SayWhereTheRunStoodAndWhatFailed) {
    // Phase, block 3 of 8, and the file name.
    const RunPlace block{RunPhase::SendingBlock, 3, 8, "source509.bin"};
    const RunPlace algorithm{RunPhase::SendingAlgorithm, 1, 0, "/w/flash509.bin"};
    EXPECT_EQ(run_reason::Stopped(block), "Stopped while sending block 3 of 8.");
    EXPECT_EQ(run_reason::TransferFailed(LINK_TIMEOUT, block, ""),
              "Sending block 3 of 8 failed: the device did not answer in time (time-out).");
    EXPECT_EQ(run_reason::TransferFailed(LINK_XMODEM_ABORTED, algorithm, ""),
              "Sending the algorithm file /w/flash509.bin failed: the device cancelled the "
              "transfer.");
    EXPECT_EQ(run_reason::TransferFailed(LINK_SYSTEM_ERROR, block, "Input/output error"),
              "Sending block 3 of 8 failed: the system reported an error (Input/output error).");
    // Leading spaces, the line end and the trailing "ERROR:" are trimmed from the device's text.
    EXPECT_EQ(run_reason::DeviceError("  Verify failed at 0x01008000\r\nERROR:"),
              "The device reported an error: Verify failed at 0x01008000");
    // A control byte is written out as a hex escape instead of being passed to the output.
    EXPECT_EQ(run_reason::DeviceError("\x1b[2JERROR:"), "The device reported an error: \\x1B[2J");
    EXPECT_EQ(run_reason::DeviceError("ERROR:"),
              "The device reported \"ERROR:\" without saying why.");

    RunProgress sent;
    sent.phase = RunPhase::SendingBlock;
    sent.block = 3;
    sent.blocks = 8;
    sent.bytesSent = 70000;
    sent.bytesTotal = 264000;
    // Block 3 is in progress, so 2 of 8 blocks count as sent; 5150 ms shows as 5.1 s. With 999 ms
    // of message box the time needs no note.
    EXPECT_EQ(run_reason::Summary(RunEnding::Cancelled, 1536, sent, 5150, block, 999),
              "Run stopped while sending block 3 of 8, code 1536: cancelled: Stop, closing the "
              "window, or SIGINT, SIGTERM, SIGHUP; 70000 of 264000 bytes (2 of 8 blocks) sent in "
              "5.1 s.");
    // 29450 ms with a message box open adds the parenthesis, shown as 29.4 s, again cut to one
    // decimal.
    EXPECT_EQ(run_reason::Summary(RunEnding::Cancelled, 1536, sent, 5150, block, 29450),
              "Run stopped while sending block 3 of 8, code 1536: cancelled: Stop, closing the "
              "window, or SIGINT, SIGTERM, SIGHUP; 70000 of 264000 bytes (2 of 8 blocks) sent in "
              "5.1 s (and 29.4 s with a message box open).");
}

TEST(RunReasons, SayTruthfullyWhatWasSentBeforeARefusal) {
    EXPECT_EQ(run_reason::WhatWasSent({}), "Nothing was sent.");
    // From the expected lines the fields read as: algorithm sent, its size, parameter block sent,
    // image blocks sent.
    EXPECT_EQ(run_reason::WhatWasSent({true, 3000, false, 0}),
              "Only the algorithm file (3000 bytes) was sent.");
    EXPECT_EQ(run_reason::WhatWasSent({true, 3000, true, 2}),
              "The algorithm file (3000 bytes), the parameter block and 2 image blocks were sent.");
}

}  // namespace
