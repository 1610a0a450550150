// The link's byte, line and timer operations over a scripted line.

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "link/serial_link.h"
#include "support/fake_line.h"

namespace {

using Bytes = std::vector<uint8_t>;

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

    line.readResult = -EIO;
    EXPECT_EQ(link->ReadByte(&out), LINK_READ_ERROR);
    EXPECT_EQ(link->GetStatus(), EIO);
}

TEST_F(LinkOnFakeLine, WriteByteRetriesAStuckWriteAHundredTimesWhenAskedTo) {
    Open();
    line.writeStalls = true;

    EXPECT_EQ(link->WriteByte('x', 1), LINK_WRITE_ERROR);
    EXPECT_EQ(line.writeSizes.size(), 101u);
    EXPECT_EQ(link->GetStatus(), 0);

    line.writeSizes.clear();
    EXPECT_EQ(link->WriteByte('x', 0), LINK_NO_DATA);
    EXPECT_EQ(line.writeSizes.size(), 1u);
}

TEST_F(LinkOnFakeLine, WriteByteReportsAPendingErrorAsNotOpen) {
    Open();
    line.writeStalls = true;
    line.flushError = EIO;

    EXPECT_EQ(link->WriteByte('x', 1), LINK_NOT_OPEN);
    EXPECT_EQ(line.writeSizes.size(), 1u);
    EXPECT_EQ(link->GetStatus(), EIO);
}

TEST_F(LinkOnFakeLine, WriteByteReportsAFailedWrite) {
    Open();
    line.writeResult = -ENXIO;

    EXPECT_EQ(link->WriteByte('x', 1), LINK_WRITE_ERROR);
    EXPECT_EQ(link->GetStatus(), ENXIO);
}

TEST_F(LinkOnFakeLine, TheTimerRunsOutAfterElevenWholeSeconds) {
    line.clock.Advance(999);
    Open();
    link->StartTimer();
    line.clock.Advance(10000);  // 10.999 s: the second-counter has moved on by 10
    EXPECT_FALSE(link->TimerExpired());
    line.clock.Advance(1);
    EXPECT_TRUE(link->TimerExpired());
}

TEST_F(LinkOnFakeLine, ReadLineEndsWithTheCarriageReturnWhateverTheGaps) {
    line.Arrive({'O'}, 0);
    line.Arrive({'K'}, 3000);
    line.Arrive({'\r', 'n', 'e', 'x', 't'}, 9000);
    Open();

    EXPECT_EQ(link->ReadLine(), "OK\r");
    uint8_t next = 0;
    EXPECT_EQ(link->ReadByte(&next), LINK_OK);
    EXPECT_EQ(next, 'n');
}

TEST_F(LinkOnFakeLine, ReadLineGivesUpOnASilentDevice) {
    line.Arrive({'O', 'K'});
    Open();

    EXPECT_EQ(link->ReadLine(), "OK");
    EXPECT_LE(line.clock.NowMilliseconds(), 11000);
}

TEST_F(LinkOnFakeLine, AFailedOpenKeepsItsExplanationAndTouchesNothing) {
    line.openError = EBUSY;
    line.openReason = "port busy (held by process 42)";
    Open();

    EXPECT_FALSE(link->IsOpen());
    EXPECT_EQ(link->GetStatus(), EBUSY);
    EXPECT_EQ(link->LastOpenFailure().error, EBUSY);
    EXPECT_EQ(link->LastOpenFailure().path, "/dev/fake");
    EXPECT_EQ(link->LastOpenFailure().reason, "port busy (held by process 42)");
    uint8_t out = 0;
    EXPECT_EQ(link->ReadByte(&out), LINK_NOT_OPEN);
    EXPECT_EQ(link->WriteByte('x', 1), LINK_NOT_OPEN);
    link.reset();
    EXPECT_TRUE(line.written.empty());
}

TEST_F(LinkOnFakeLine, WaitReadableEndsWhenAByteArrives) {
    line.Arrive({'x'}, 4);
    Open();

    EXPECT_TRUE(link->WaitReadable(10));
    EXPECT_EQ(line.clock.NowMilliseconds(), 4);
    uint8_t out = 0;
    EXPECT_EQ(link->ReadByte(&out), LINK_OK);
    EXPECT_FALSE(link->WaitReadable(10));
    EXPECT_EQ(line.clock.NowMilliseconds(), 14);
}

}  // namespace
