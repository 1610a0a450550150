// The link's byte and timer operations over a scripted line.

#include <gtest/gtest.h>

#include <system_error>
#include <vector>

#include "link/serial_link.h"
#include "link/xmodem_timer.h"
#include "support/fake_line.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The test owns the FakeLine. The link gets a device that works on it, plus its clock. Call Open
// only after scripting openError or arrivals, so the link sees them from the start.
struct LinkOnFakeLine : testing::Test {
    FakeLine line;
    std::unique_ptr<CSerialLink> link;
    void Open() {
        link = std::make_unique<CSerialLink>(line.MakeDevice(), "/dev/fake", 38400, nullptr,
                                             nullptr, line.clock);
    }
};

TEST_F(LinkOnFakeLine, ReadByteReportsEachOutcome) {
    Open();
    uint8_t out = 0x77;
    EXPECT_EQ(link->ReadByte(&out), LINK_NO_DATA);
    EXPECT_EQ(out, 0x77);  // untouched

    line.Arrive({0x42});
    EXPECT_EQ(link->ReadByte(&out), LINK_OK);
    EXPECT_EQ(out, 0x42);

    // From now on every Read fails. The link maps this to LINK_READ_ERROR and keeps the code.
    line.readError = std::make_error_code(std::errc::io_error);
    EXPECT_EQ(link->ReadByte(&out), LINK_READ_ERROR);
    EXPECT_EQ(link->LastOsError(), std::errc::io_error);
}

TEST_F(LinkOnFakeLine, WriteByteRetriesAStuckWriteAHundredTimesWhenAskedTo) {
    Open();
    line.writeStalls = true;

    // With retry on, 101 writes are made: the first try and a hundred retries, each stall
    // advancing the fake clock by its time-out. The status stays 0 despite the failure.
    EXPECT_EQ(link->WriteByte('x', true), LINK_WRITE_ERROR);
    EXPECT_EQ(line.writeSizes.size(), 101u);
    EXPECT_EQ(link->GetStatus(), 0);

    line.writeSizes.clear();
    // Without retry there is one attempt, and a stall comes back as LINK_NO_DATA rather than as a
    // write error.
    EXPECT_EQ(link->WriteByte('x', false), LINK_NO_DATA);
    EXPECT_EQ(line.writeSizes.size(), 1u);
}

TEST_F(LinkOnFakeLine, WriteByteReportsAPendingErrorAsNotOpen) {
    Open();
    line.writeStalls = true;
    line.flushError = std::make_error_code(std::errc::io_error);

    // With flushError set, a stall ends after a single write as LINK_NOT_OPEN, and the flush's
    // error is kept.
    EXPECT_EQ(link->WriteByte('x', true), LINK_NOT_OPEN);
    EXPECT_EQ(line.writeSizes.size(), 1u);
    EXPECT_EQ(link->LastOsError(), std::errc::io_error);
}

TEST_F(LinkOnFakeLine, WriteByteReportsAFailedWrite) {
    Open();
    line.writeError = std::make_error_code(std::errc::no_such_device_or_address);

    // A write that fails outright gives LINK_WRITE_ERROR, and the device's error code is kept.
    EXPECT_EQ(link->WriteByte('x', true), LINK_WRITE_ERROR);
    EXPECT_EQ(link->LastOsError(), std::errc::no_such_device_or_address);
}

TEST(XmodemTimer, RunsOutAfterElevenWholeSeconds) {
    CFakeClock clock;
    // Starting at 0.999 s makes NowSeconds 0. Ten more seconds give 10.999 s, which reads as 10,
    // so the timer has not run out. One more millisecond gives 11.000 s, which reads as 11, and it
    // runs out: eleven second-ticks, only 10.001 s of time.
    clock.Advance(999);
    CXmodemTimer timer;
    timer.Start(clock.NowSeconds());
    clock.Advance(10000);  // 10.999 s: the second-counter has moved on by 10
    EXPECT_FALSE(timer.Expired(clock.NowSeconds()));
    clock.Advance(1);
    EXPECT_TRUE(timer.Expired(clock.NowSeconds()));
}

TEST_F(LinkOnFakeLine, AFailedOpenKeepsItsExplanationAndTouchesNothing) {
    line.openError = std::make_error_code(std::errc::device_or_resource_busy);
    line.openReason = "port busy (held by process 42)";
    // The open fails, and the device's error and reason reach LastOpenFailure unchanged. Every
    // later operation reports LINK_NOT_OPEN, and nothing is written, not even when the link is
    // destroyed.
    Open();

    EXPECT_FALSE(link->IsOpen());
    EXPECT_EQ(link->GetStatus(), LINK_NOT_OPEN);
    EXPECT_EQ(link->LastOsError(), std::errc::device_or_resource_busy);
    EXPECT_EQ(link->LastOpenFailure().error, std::errc::device_or_resource_busy);
    EXPECT_EQ(link->LastOpenFailure().path, "/dev/fake");
    EXPECT_EQ(link->LastOpenFailure().reason, "port busy (held by process 42)");
    uint8_t out = 0;
    EXPECT_EQ(link->ReadByte(&out), LINK_NOT_OPEN);
    EXPECT_EQ(link->WriteByte('x', true), LINK_NOT_OPEN);
    link.reset();
    EXPECT_TRUE(line.written.empty());
}

TEST_F(LinkOnFakeLine, WaitReadableEndsWhenAByteArrives) {
    // 'x' becomes readable at 4 ms, so the first wait moves the fake clock only to 4, not to its
    // 10 ms limit.
    line.Arrive({'x'}, 4);
    Open();

    EXPECT_TRUE(link->WaitReadable(10));
    EXPECT_EQ(line.clock.NowMilliseconds(), 4);
    uint8_t out = 0;
    EXPECT_EQ(link->ReadByte(&out), LINK_OK);
    // Nothing more is scripted, so the second wait runs its full 10 ms: 4 + 10 = 14.
    EXPECT_FALSE(link->WaitReadable(10));
    EXPECT_EQ(line.clock.NowMilliseconds(), 14);
}

}  // namespace
