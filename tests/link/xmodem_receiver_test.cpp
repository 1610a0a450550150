// The receiver's exchanges over a scripted line: every byte it answers, what it stores
// and how it reports the end of the transfer.

#include "link/xmodem_receiver.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "link/serial_link.h"
#include "support/fake_line.h"
#include "support/xmodem_reference.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Timed = std::pair<int64_t, Bytes>;  // bytes the sender has put on the line by then

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Repeat(const Bytes& part, size_t count) {
    Bytes all;
    for (size_t i = 0; i < count; ++i) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// 0x5A is nonzero, so the low CRC byte always changes and the packet must fail its check.
Bytes WithBadCrc(Bytes packet) {
    packet.back() ^= 0x5A;
    return packet;
}

// Pattern data: its first packet holds EOT and CAN bytes, so misreading data as a
// header would show.
const Bytes kData = ref::Pattern(300);
// A body made only of 0xFF bytes, which must be stored exactly as it arrives.
const Bytes kAllFF(128, 0xFF);

// CRC-mode packet of kData holding bytes from (number - 1) * 128; number must be at least 1.
Bytes P(int number, const Bytes& data = kData) {
    return ref::Packet(number, data, static_cast<size_t>(number - 1) * 128, true);
}

// incoming lists, per moment in milliseconds, the bytes that reach the line then; written is every
// answer in order; stored is the expected destination prefix.
struct ReceiverCase {
    const char* name;
    std::vector<Timed> incoming;
    size_t capacity;
    Bytes written;
    Bytes stored;
    ReceiveEnd end;
};

std::vector<ReceiverCase> ReceiverCases() {
    using namespace ref;
    const Bytes first(kData.begin(), kData.begin() + 128);
    const Bytes two(kData.begin(), kData.begin() + 256);
    // Packet 1 without its last CRC byte; in the case using it, the rest comes 15 seconds later,
    // after the receiver's timer ran out, so the gap is not bridged.
    Bytes truncated = P(1);
    truncated.pop_back();
    // With capacity 200, packet 2 is acknowledged but only its first 72 bytes fit, 128 + 72 = 200,
    // and the transfer ends with Overflow; with nothing arriving, the opening C and ten repeats
    // make 11 before ErrorLimit.
    return {
        {"APacketInCrcModeIsAcceptedAndStored",
         {{0, Join({P(1), {EOT}})}},
         1024,
         {C, ACK, ACK},
         first,
         ReceiveEnd::Eot},
        {"DataOfFFBytesIsReceivedUnchanged",
         {{0, Join({P(1, kAllFF), {EOT}})}},
         1024,
         {C, ACK, ACK},
         kAllFF,
         ReceiveEnd::Eot},
        {"ABadCrcIsAnsweredWithCFirstAndWithNakLater",
         {{0, Join({WithBadCrc(P(1)), P(1), WithBadCrc(P(2)), P(2), {EOT}})}},
         1024,
         {C, C, ACK, NAK, ACK, ACK},
         two,
         ReceiveEnd::Eot},
        {"ARepeatOfTheLastPacketIsRefusedAndCounted",
         {{0, Join({P(1), Repeat(P(1), 10)})}},
         1024,
         Join({{C, ACK}, Bytes(10, NAK)}),
         first,
         ReceiveEnd::ErrorLimit},
        {"ARepeatDoesNotEndTheTransferThroughItsData",
         {{0, Join({P(1), P(1), P(2), {EOT}})}},
         1024,
         {C, ACK, NAK, ACK, ACK},
         two,
         ReceiveEnd::Eot},
        {"AnOutOfOrderPacketIsRefused",
         {{0, Join({P(2), P(1), {EOT}})}},
         1024,
         {C, C, ACK, ACK},
         first,
         ReceiveEnd::Eot},
        {"ACorruptHeaderIsRefusedAtOnce",
         {{0, Join({{SOH, 1, 0x00}, P(1), {EOT}})}},
         1024,
         {C, C, ACK, ACK},
         first,
         ReceiveEnd::Eot},
        {"StrayBytesBeforeAHeaderAreSkipped",
         {{0, Join({{'Z', 0xFF, 'Q'}, P(1), {EOT}})}},
         1024,
         {C, ACK, ACK},
         first,
         ReceiveEnd::Eot},
        {"ATruncatedPacketIsFilledAndRefused",
         {{0, truncated}, {15000, Join({P(1), {EOT}})}},
         1024,
         {C, C, ACK, ACK},
         first,
         ReceiveEnd::Eot},
        {"EotIsAcknowledged", {{0, {EOT}}}, 1024, {C, ACK}, {}, ReceiveEnd::Eot},
        {"CanIsAcknowledgedAndEndsTheTransfer",
         {{0, Join({P(1), {CAN}})}},
         1024,
         {C, ACK, ACK},
         first,
         ReceiveEnd::Cancelled},
        {"APacketThatDoesNotFitEndsTheTransfer",
         {{0, Join({P(1), P(2), P(3), {EOT}})}},
         200,
         {C, ACK, ACK},
         Bytes(kData.begin(), kData.begin() + 200),
         ReceiveEnd::Overflow},
        {"NothingArrivingEndsAfterTenEmptyWaits",
         {},
         1024,
         Bytes(11, C),
         {},
         ReceiveEnd::ErrorLimit},
    };
}

class ReceiverTable : public testing::TestWithParam<ReceiverCase> {};

TEST_P(ReceiverTable, AnswersAndStoresExactly) {
    const ReceiverCase& test = GetParam();
    FakeLine line;
    // Each chunk is queued to arrive at its time on the fake clock.
    for (const auto& [atMs, bytes] : test.incoming) line.Arrive(bytes, atMs);
    CSerialLink link(line.MakeDevice(), "fake", 115200, nullptr, nullptr, line.clock);
    // 0xEE shows any byte written beyond what the result reports.
    Bytes destination(test.capacity, 0xEE);

    const ReceiveResult result = link.ReceiveXmodem(destination.data(), destination.size());

    EXPECT_EQ(line.written, test.written);
    EXPECT_EQ(result.end, test.end);
    ASSERT_EQ(result.bytes, test.stored.size());
    EXPECT_EQ(Bytes(destination.begin(), destination.begin() + static_cast<long>(result.bytes)),
              test.stored);
    // Receiving leaves the link's status at 0 whatever the ending.
    EXPECT_EQ(link.GetStatus(), 0);
}

INSTANTIATE_TEST_SUITE_P(Receiver, ReceiverTable, testing::ValuesIn(ReceiverCases()),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(Receiver, PacketsNumbered255And0AreAcceptedInSequence) {
    const Bytes data = ref::Pattern(257 * 128);
    FakeLine line;
    // Packets numbered 1 to 255, then 0 for the 256th and 1 again for the 257th.
    for (int i = 0; i < 257; ++i) line.Arrive(ref::Packet((i + 1) & 0xFF, data, i * 128u, true));
    line.Arrive({ref::EOT});
    CSerialLink link(line.MakeDevice(), "fake", 115200, nullptr, nullptr, line.clock);
    Bytes destination(data.size());

    const ReceiveResult result = link.ReceiveXmodem(destination.data(), destination.size());

    EXPECT_EQ(result.end, ReceiveEnd::Eot);
    EXPECT_EQ(result.bytes, data.size());
    EXPECT_EQ(destination, data);
    // One C to start, 257 ACKs for the packets and one for the EOT.
    EXPECT_EQ(line.written, Join({{ref::C}, Bytes(258, ref::ACK)}));
}

TEST(Receiver, EachEmptyWaitLastsMoreThanTenAndAtMostElevenSeconds) {
    FakeLine line;
    CSerialLink link(line.MakeDevice(), "fake", 115200, nullptr, nullptr, line.clock);

    // No destination at all: only the waits are exercised.
    const ReceiveResult result = link.ReceiveXmodem(nullptr, 0);

    // Per wait at most 100 slices of 100 ms and 100 of 10 ms, 2000 in all for ten waits, under the
    // 2500 allowed below.
    EXPECT_EQ(result.end, ReceiveEnd::ErrorLimit);
    // Ten empty waits, each over 10 s and at most 11 s: between 100 and 110 seconds on the fake
    // clock.
    EXPECT_GT(line.clock.NowMilliseconds(), 10 * 10000);
    EXPECT_LE(line.clock.NowMilliseconds(), 10 * 11000);
    // Slept on the port in slices of at most 100 ms (10 ms in the timer's last second)
    // rather than polling.
    EXPECT_LT(line.waits, 2500u);
}

TEST(Receiver, ASenderThatOnlyBabblesCannotKeepTheTransferGoing) {
    FakeLine line;
    line.babble = 'Z';
    CSerialLink link(line.MakeDevice(), "fake", 115200, nullptr, nullptr, line.clock);
    Bytes destination(1024);

    const ReceiveResult result = link.ReceiveXmodem(destination.data(), destination.size());

    // The limit on stray bytes ends it, within the time of ten empty waits, with nothing stored.
    EXPECT_EQ(result.end, ReceiveEnd::StrayLimit);
    EXPECT_EQ(result.bytes, 0u);
    EXPECT_EQ(line.written, Bytes{ref::C});  // a wait ended by stray bytes is not answered
    EXPECT_LE(line.clock.NowMilliseconds(), 10 * 11000);
}

// One packet exchange of a receiver on the link: from a header wait to the next one.
XmodemStep ExchangeOnePacket(CSerialLink& link, CXmodemReceiver& receiver, XmodemStep step) {
    // Exchanges() counts finished packet exchanges; Perform is fed each returned step until the
    // count moves or the transfer ends, and the step it stops on starts the next call.
    const uint32_t exchanges = receiver.Exchanges();
    while (step.kind != XmodemStep::Kind::Done && receiver.Exchanges() == exchanges) {
        step = link.Perform(receiver, step);
    }
    return step;
}

TEST(ReceiverExchange, ChecksumModeTakesOneCheckByte) {
    const Bytes data = ref::Pattern(128);
    Bytes good = ref::Packet(1, data, 0, false);
    Bytes bad = good;
    bad.back() ^= 1;
    FakeLine line;
    line.Arrive(Join({bad, good}));
    CSerialLink link(line.MakeDevice(), "fake", 115200, nullptr, nullptr, line.clock);
    Bytes destination(128);
    CXmodemReceiver receiver(destination, {.checksum = true});
    // Start and its write are performed first, so the line holds just the opening request.
    XmodemStep step = link.Perform(receiver, receiver.Start());
    ASSERT_EQ(line.written, Bytes{ref::NAK});  // the request that starts a checksum transfer
    line.written.clear();

    // The first exchange gets the packet whose checksum byte was flipped.
    step = ExchangeOnePacket(link, receiver, step);
    EXPECT_EQ(receiver.Result().bytes, 0u);  // refused
    step = ExchangeOnePacket(link, receiver, step);
    EXPECT_EQ(receiver.Result().bytes, 128u);  // accepted

    EXPECT_EQ(destination, data);
    EXPECT_EQ(line.written, (Bytes{ref::NAK, ref::ACK}));
}

TEST(ReceiverExchange, AStrayByteAtTheTimerEndsTheExchangeUnanswered) {
    FakeLine line;
    // 0x90 is neither SOH, EOT nor CAN.
    line.Arrive({0x90});
    CSerialLink link(line.MakeDevice(), "fake", 115200, nullptr, nullptr, line.clock);
    Bytes destination(128);
    CXmodemReceiver receiver(destination);
    XmodemStep step = link.Perform(receiver, receiver.Start());
    line.written.clear();

    step = ExchangeOnePacket(link, receiver, step);

    // The exchange ends on the stray byte with nothing written, and the receiver is back waiting
    // for a header.
    EXPECT_EQ(receiver.Exchanges(), 1u);
    EXPECT_EQ(step.kind, XmodemStep::Kind::Read);  // the next header wait
    EXPECT_TRUE(line.written.empty());
}

}  // namespace
