// The sender's exchanges over a scripted line: every byte it writes, its result, its
// status and its progress reports.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "link/crc16.h"
#include "link/serial_link.h"
#include "support/fake_line.h"
#include "support/xmodem_reference.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Keeps every percentage the link reports, in order, so a test can compare the whole sequence.
class CProgressRecorder final : public IProgressWindow {
  public:
    void OnFlashProgress(int percent) override { values.push_back(percent); }
    std::vector<int> values;
};

// One expected item on the line: a packet (number, data offset) or, with number < 0, EOT.
struct Sent {
    int number;
    size_t offset;
};
// EOT in a Sent list; its offset is unused.
constexpr Sent kEot{-1, 0};

// result is what SendXmodemBuffer returns and status what GetStatus gives afterwards; they differ
// in some rows.
struct SenderCase {
    const char* name;
    size_t length;
    Bytes replies;  // what the receiver has sent, all waiting from the start
    int32_t result;
    int32_t status;
    std::vector<Sent> sent;
    std::vector<int> progress;
};

Bytes Repeat(uint8_t byte, size_t count) { return Bytes(count, byte); }

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<Sent> RepeatSent(Sent item, size_t count) { return std::vector<Sent>(count, item); }

std::vector<Sent> JoinSent(std::initializer_list<std::vector<Sent>> parts) {
    std::vector<Sent> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The receiver's first request decides the mode of every packet.
Bytes Expected(const std::vector<Sent>& sent, const Bytes& data, bool crc) {
    Bytes wire;
    for (const Sent& item : sent) {
        if (item.number < 0) {
            wire.push_back(ref::EOT);
            continue;
        }
        const Bytes packet = ref::Packet(item.number, data, item.offset, crc);
        wire.insert(wire.end(), packet.begin(), packet.end());
    }
    return wire;
}

std::vector<SenderCase> SenderCases() {
    using namespace ref;
    // Progress comes once per packet that goes out, not per resending, as the share of the data
    // before it: with 200 bytes packet 2 starts at 128 * 100 / 200 = 64, with 300 bytes at 42, the
    // fraction dropped.
    return {
        {"EmptyDataAnswersTheFirstRequestWithEot", 0, {C}, 0, 0, {kEot}, {}},
        {"EmptyDataInChecksumModeToo", 0, {NAK}, 0, 0, {kEot}, {}},
        {"TwoHundredBytesGoInTwoPacketsTheSecondFilled",
         200,
         {C, ACK, ACK},
         0,
         0,
         {{1, 0}, {2, 128}, kEot},
         {0, 64}},
        {"ANakStartGivesChecksumPackets",
         200,
         {NAK, ACK, ACK},
         0,
         0,
         {{1, 0}, {2, 128}, kEot},
         {0, 64}},
        {"FiveCRequestsAreEachAnsweredWithPacketOne",
         200,
         Join({Repeat(C, 5), {ACK, ACK}}),
         0,
         0,
         JoinSent({RepeatSent({1, 0}, 5), {{2, 128}, kEot}}),
         {0, 64}},
        {"TheSixthCEndsTheSendWithoutAPacket",
         200,
         Repeat(C, 6),
         LINK_PACKET_COUNT_ERROR,
         0,
         RepeatSent({1, 0}, 5),
         {0}},
        {"TenRefusalsAfterTheStartEndTheSendAfterTheEleventhSending",
         300,
         Join({{C, ACK}, Repeat(NAK, 10), {ACK}}),
         LINK_DATA_ERROR,
         0,
         JoinSent({{{1, 0}}, RepeatSent({2, 128}, 11)}),
         {0, 42}},
        {"ANakOfTheStartPhaseIsNotARefusal",
         200,
         Join({{C, NAK}, Repeat(NAK, 9), {ACK, ACK}}),
         0,
         0,
         JoinSent({RepeatSent({1, 0}, 11), {{2, 128}, kEot}}),
         {0, 64}},
        // Nothing went out yet: an early ACK must not skip packet 1.
        {"AnAckBeforeTheFirstRequestIsIgnored",
         200,
         {ACK, ACK, C, ACK, ACK},
         0,
         0,
         {{1, 0}, {2, 128}, kEot},
         {0, 64}},
        {"AnAckBeforeAChecksumRequestIsIgnored", 100, {ACK, NAK, ACK}, 0, 0, {{1, 0}, kEot}, {0}},
        {"LineNoiseIsIgnored", 100, {C, 0xFF, 0xFF, ACK}, 0, 0, {{1, 0}, kEot}, {0}},
        {"AnyOtherByteEndsTheSendAtOnce",
         100,
         {0x41},
         LINK_INVALID_CONTROL_CHAR,
         LINK_INVALID_CONTROL_CHAR,
         {},
         {}},
        {"AnInvalidByteAfterAPacketEndsItWithoutEot",
         300,
         {C, 0x41, ACK},
         LINK_INVALID_CONTROL_CHAR,
         LINK_INVALID_CONTROL_CHAR,
         {{1, 0}},
         {0}},
        {"CanBeforeAnyPacketAborts", 100, {CAN}, LINK_XMODEM_ABORTED, LINK_XMODEM_ABORTED, {}, {}},
        {"CanAfterAPacketAbortsWithoutEot",
         300,
         {C, ACK, CAN},
         LINK_XMODEM_ABORTED,
         LINK_XMODEM_ABORTED,
         {{1, 0}, {2, 128}},
         {0, 42}},
        {"ALateCIsARefusalOfTheCurrentPacket",
         200,
         {C, ACK, C, ACK},
         0,
         0,
         {{1, 0}, {2, 128}, {2, 128}, kEot},
         {0, 64}},
        {"TenLateCRequestsReachTheErrorLimit",
         300,
         Join({{C, ACK}, Repeat(C, 10)}),
         LINK_DATA_ERROR,
         0,
         JoinSent({{{1, 0}}, RepeatSent({2, 128}, 11)}),
         {0, 42}},
        {"AnExactMultipleOfOnePacketNeedsNoFill", 128, {C, ACK}, 0, 0, {{1, 0}, kEot}, {0}},
    };
}

class SenderTable : public testing::TestWithParam<SenderCase> {};

TEST_P(SenderTable, WritesExactlyTheExpectedBytes) {
    const SenderCase& test = GetParam();
    FakeLine line;
    // The replies are queued before the link opens, all present from the first read.
    line.Arrive(test.replies);
    CProgressRecorder progress;
    CSerialLink link(line.MakeDevice(), "fake", 115200, nullptr, &progress, line.clock);
    const Bytes data = ref::Pattern(test.length);

    const int32_t result = link.SendXmodemBuffer(data.data(), static_cast<int32_t>(data.size()));

    // The first request decides the mode; an ACK before it decides nothing.
    const auto request = std::find_if(test.replies.begin(), test.replies.end(), [](uint8_t byte) {
        return byte == ref::C || byte == ref::NAK;
    });
    // With no C or NAK at all the expected list holds no packet, so the mode does not matter.
    const bool crc = request != test.replies.end() && *request == ref::C;
    EXPECT_EQ(result, test.result);
    EXPECT_EQ(link.GetStatus(), test.status);
    // Compares the whole byte stream, packets and EOT alike, against the reference framing.
    EXPECT_EQ(line.written, Expected(test.sent, data, crc));
    EXPECT_EQ(progress.values, test.progress);
}

INSTANTIATE_TEST_SUITE_P(Sender, SenderTable, testing::ValuesIn(SenderCases()),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(Sender, ThePacketAfterNumber255IsNumberZero) {
    FakeLine line;
    // A C to start and one ACK per packet: 257 packets for 256 * 128 + 1 bytes.
    line.Arrive(Join({{ref::C}, Repeat(ref::ACK, 257)}));
    CSerialLink link(line.MakeDevice(), "fake", 115200, nullptr, nullptr, line.clock);
    const Bytes data = ref::Pattern(256 * 128 + 1);

    EXPECT_EQ(link.SendXmodemBuffer(data.data(), static_cast<int32_t>(data.size())), 0);

    const Bytes packet256 = ref::Packet(0, data, 255 * 128, true);
    // 257 CRC packets of 133 bytes, then the EOT byte.
    ASSERT_EQ(line.written.size(), 257 * 133 + 1);
    // The 256th packet, at offset 255 * 128, carries number 0.
    EXPECT_EQ(Bytes(line.written.begin() + 255 * 133, line.written.begin() + 256 * 133), packet256);
    EXPECT_EQ(packet256[1], 0);
    EXPECT_EQ(packet256[2], 255);
    // The 257th, holding the single last byte, is numbered 1 with complement 254.
    EXPECT_EQ(Bytes(line.written.begin() + 256 * 133, line.written.begin() + 256 * 133 + 3),
              (Bytes{ref::SOH, 1, 254}));
}

TEST(Sender, ASilentReceiverTimesOutAfterMoreThanTenAndAtMostElevenSecondsWithoutSpinning) {
    FakeLine line;
    CSerialLink link(line.MakeDevice(), "fake", 115200, nullptr, nullptr, line.clock);
    const Bytes data = ref::Pattern(10);

    // Ten bytes of data with no request ever arriving.
    EXPECT_EQ(link.SendXmodemBuffer(data.data(), 10), LINK_TIMEOUT);

    EXPECT_EQ(link.GetStatus(), LINK_TIMEOUT);
    // The start wait runs out between 10 and 11 seconds; at most 100 slices of 100 ms plus 100 of
    // 10 ms make 200 waits, under the 250 allowed.
    EXPECT_GT(line.clock.NowMilliseconds(), 10000);
    EXPECT_LE(line.clock.NowMilliseconds(), 11000);
    // Nothing is written while no request has come.
    EXPECT_TRUE(line.written.empty());
    // It slept on the port in slices of at most 100 ms (10 ms in the timer's last second),
    // it did not poll a busy loop.
    EXPECT_LT(line.waits, 250u);
}

TEST(Sender, TheTimerBoundsTheWaitForEachControlCharacter) {
    struct Case {
        int64_t startMs;  // the clock when the send starts
        int64_t replyMs;  // when the receiver's "C" arrives
        int32_t result;
    };
    // The timer counts whole seconds: it runs out when the second-counter has moved on by 11.
    for (const Case& test : {Case{0, 10999, 0}, Case{0, 11000, LINK_TIMEOUT}, Case{900, 10999, 0},
                             Case{900, 11000, LINK_TIMEOUT}}) {
        FakeLine line;
        // The second counter starts wherever the clock is: at 900 ms it still reads 0, so 11000
        // ms, only 10.1 seconds later, already times out.
        line.clock.Advance(test.startMs);
        // The single C is the whole reply, enough for success with empty data as in the empty-data
        // rows.
        line.Arrive({ref::C}, test.replyMs);
        CSerialLink link(line.MakeDevice(), "fake", 115200, nullptr, nullptr, line.clock);

        EXPECT_EQ(link.SendXmodemBuffer(nullptr, 0), test.result)
            << "start " << test.startMs << " reply " << test.replyMs;
    }
}

TEST(Sender, AControlCharacterThatArrivesAfterTheTimerRanOutEndsTheSend) {
    FakeLine line;
    line.Arrive({ref::C}, 0);
    // The ACK comes 11.5 seconds after packet 1 went out at 0, past the 11-second timer.
    line.Arrive({ref::ACK}, 11500);
    CSerialLink link(line.MakeDevice(), "fake", 115200, nullptr, nullptr, line.clock);
    const Bytes data = ref::Pattern(300);

    EXPECT_EQ(link.SendXmodemBuffer(data.data(), 300), LINK_TIMEOUT);
    // Only packet 1 is on the line: no EOT follows a timeout.
    EXPECT_EQ(line.written, ref::Packet(1, data, 0, true));
}

TEST(Sender, ACancelRequestStopsAfterTheCurrentPacketWithoutEot) {
    FakeLine line;
    line.Arrive({ref::C, ref::ACK, ref::ACK});
    // Cancel set from the start: packet 1 still answers the C, then the send stops with result 0
    // and no EOT.
    std::atomic<int32_t> cancel{1};
    CSerialLink link(line.MakeDevice(), "fake", 115200, &cancel, nullptr, line.clock);
    const Bytes data = ref::Pattern(300);

    EXPECT_EQ(link.SendXmodemBuffer(data.data(), 300), 0);
    EXPECT_EQ(line.written, ref::Packet(1, data, 0, true));
}

TEST(Sender, ACancelOrAFailedReadEndsTheWaitForAnAnswerWithinAWaitSlice) {
    const Bytes data = ref::Pattern(300);
    {
        FakeLine line;
        std::atomic<int32_t> cancel{1};
        CSerialLink link(line.MakeDevice(), "fake", 115200, &cancel, nullptr, line.clock);
        EXPECT_EQ(link.SendXmodemBuffer(data.data(), 300), LINK_OK);
        // Within one wait slice of 100 ms: the flag is checked between slices, not only when the
        // timer runs out.
        EXPECT_LE(line.clock.NowMilliseconds(), 100);
        EXPECT_TRUE(line.written.empty());
    }
    {  // A line that hung up: its reads fail.
        FakeLine line;
        // Every read reports an I/O error.
        line.readError = std::make_error_code(std::errc::io_error);
        CSerialLink link(line.MakeDevice(), "fake", 115200, nullptr, nullptr, line.clock);
        EXPECT_EQ(link.SendXmodemBuffer(data.data(), 300), LINK_READ_ERROR);
        EXPECT_LE(line.clock.NowMilliseconds(), 100);
    }
}

TEST(Sender, APacketGoesToThePortInOneWrite) {
    FakeLine line;
    line.Arrive({ref::C, ref::ACK});
    CSerialLink link(line.MakeDevice(), "fake", 115200, nullptr, nullptr, line.clock);
    const Bytes data = ref::Pattern(100);

    EXPECT_EQ(link.SendXmodemBuffer(data.data(), 100), 0);
    // 133 bytes for packet 1 in CRC mode, then 1 for EOT.
    EXPECT_EQ(line.writeSizes, (std::vector<size_t>{133, 1}));
}

TEST(Sender, APortThatTakesAFewBytesAtATimeGetsTheSamePacket) {
    FakeLine line;
    // Each write takes at most 7 bytes, so a 132-byte checksum packet needs 19 writes and the link
    // must carry on from where each stopped.
    line.maxPerWrite = 7;
    line.Arrive({ref::NAK, ref::ACK});
    CSerialLink link(line.MakeDevice(), "fake", 115200, nullptr, nullptr, line.clock);
    const Bytes data = ref::Pattern(100);

    EXPECT_EQ(link.SendXmodemBuffer(data.data(), 100), 0);
    Bytes expected = ref::Packet(1, data, 0, false);
    expected.push_back(ref::EOT);
    EXPECT_EQ(line.written, expected);
}

TEST(Sender, AFailedPacketWriteEndsTheSendWithTheWriteResult) {
    FakeLine line;
    line.writeError = std::make_error_code(std::errc::io_error);
    line.Arrive({ref::C});
    CSerialLink link(line.MakeDevice(), "fake", 115200, nullptr, nullptr, line.clock);
    const Bytes data = ref::Pattern(100);

    EXPECT_EQ(link.SendXmodemBuffer(data.data(), 100), LINK_WRITE_ERROR);
    // The OS error behind the failed write is kept for the caller.
    EXPECT_EQ(link.LastOsError(), std::errc::io_error);
}

TEST(Sender, ALinkWhoseOpenFailedSendsNothing) {
    FakeLine line;
    line.openError = std::make_error_code(std::errc::no_such_file_or_directory);
    CSerialLink link(line.MakeDevice(), "fake", 115200, nullptr, nullptr, line.clock);
    const Bytes data = ref::Pattern(100);

    EXPECT_EQ(link.SendXmodemBuffer(data.data(), 100), LINK_NOT_OPEN);
    // The open failure recorded at construction is what LastOsError reports.
    EXPECT_EQ(link.LastOsError(), std::errc::no_such_file_or_directory);
}

class SenderFile : public testing::Test {
  protected:
    void SetUp() override {
        // A path per test, named after it, so tests share no file; TearDown removes it, and a path
        // never created is no error there.
        m_path = testing::TempDir() + "sender_file_" +
                 testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    void TearDown() override { std::remove(m_path.c_str()); }
    std::string m_path;
};

TEST_F(SenderFile, AMissingFileGivesTheOpenError) {
    FakeLine line;
    line.Arrive({ref::C});
    CSerialLink link(line.MakeDevice(), "fake", 115200, nullptr, nullptr, line.clock);

    // The .missing suffix names a file never created; nothing goes on the line.
    EXPECT_EQ(link.SendXmodemFile(m_path + ".missing"), LINK_FILE_OPEN_ERROR);
    EXPECT_EQ(link.GetStatus(), LINK_FILE_OPEN_ERROR);
    EXPECT_TRUE(line.written.empty());
}

TEST_F(SenderFile, AFileIsSentWhole) {
    // 130 bytes: packet 2 holds 2 data bytes and 126 of FILL.
    const Bytes data = ref::Pattern(130);
    std::ofstream(m_path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
    FakeLine line;
    line.Arrive({ref::C, ref::ACK, ref::ACK});
    CSerialLink link(line.MakeDevice(), "fake", 115200, nullptr, nullptr, line.clock);

    EXPECT_EQ(link.SendXmodemFile(m_path), 0);
    EXPECT_EQ(line.written, Expected({{1, 0}, {2, 128}, kEot}, data, true));
}

TEST_F(SenderFile, AnEmptyFileIsAnEmptyTransfer) {
    // Creates the file with no bytes.
    std::ofstream(m_path, std::ios::binary).flush();
    FakeLine line;
    line.Arrive({ref::NAK});
    CSerialLink link(line.MakeDevice(), "fake", 115200, nullptr, nullptr, line.clock);

    EXPECT_EQ(link.SendXmodemFile(m_path), 0);
    // Only EOT, answering the NAK.
    EXPECT_EQ(line.written, Bytes{ref::EOT});
}

TEST(Crc16, MatchesTheStandardCrc) {
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // Checked first so that a wrong reference cannot make Crc16 look right.
    ASSERT_EQ(ref::Crc(check, sizeof check), 0x31C3);  // the reference itself is the standard one
    EXPECT_EQ(Crc16(check), 0x31C3);
    // All-zero, all-0xFF and pattern blocks, each the size of one packet body.
    for (const Bytes& block : {Bytes(128, 0), Bytes(128, 0xFF), ref::Pattern(128)}) {
        EXPECT_EQ(Crc16(block), ref::Crc(block.data(), 128));
    }
}

}  // namespace
