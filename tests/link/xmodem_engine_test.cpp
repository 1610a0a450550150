// The engines fed by hand with bytes, silences and the clock's seconds, without a port:
// the timers to the second, and random exchanges against the rules every transfer keeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <random>
#include <vector>

#include "link/xmodem_protocol.h"
#include "link/xmodem_receiver.h"
#include "link/xmodem_sender.h"
#include "support/xmodem_reference.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Kind = XmodemStep::Kind;

// Records a failure without stopping the test when the step is not a write, and still returns its
// bytes so the caller's comparison shows what came instead.
Bytes Written(const XmodemStep& step) {
    EXPECT_EQ(step.kind, Kind::Write);
    return Bytes(step.bytes.begin(), step.bytes.end());
}

// A receiver that has asked for the first packet at second `now`.
XmodemStep Started(CXmodemReceiver& receiver, int64_t now) {
    // A receiver in CRC mode opens by writing "C"; reporting that write done at second now yields
    // the first header wait.
    EXPECT_EQ(Written(receiver.Start()), Bytes{ref::C});
    return receiver.OnWritten(LINK_OK, now);
}

TEST(ReceiverEngine, HeaderNumberAndComplementShareOneTimerWhileEachBodyByteHasItsOwn) {
    const Bytes data = ref::Pattern(128);
    const Bytes packet = ref::Packet(1, data, 0, true);

    {  // The complement in the timer's last second, then body bytes ten seconds apart.
        Bytes destination(128);
        CXmodemReceiver receiver(destination);
        XmodemStep step = Started(receiver, 100);
        // The header timer runs out 11 seconds after the wait began: 100 + 11.
        EXPECT_EQ(step.deadlineSeconds, 111);
        receiver.OnByte(packet[0], 100);
        receiver.OnByte(packet[1], 105);
        // Second 110 is one second before the deadline 111, so the wait for the complement goes
        // on.
        step = receiver.OnIdle(110);
        step = receiver.OnByte(packet[2], 110);
        int64_t now = 110;
        for (size_t i = 3; i < packet.size(); ++i) {
            // Ten seconds between body bytes stays under the limit because each byte restarts its
            // own timer, so the 130 body and CRC bytes may take 1300 seconds in all.
            now += 10;
            ASSERT_EQ(receiver.OnIdle(now).kind, Kind::Read) << "byte " << i;
            step = receiver.OnByte(packet[i], now);
        }
        EXPECT_EQ(Written(step), Bytes{ref::ACK});
        receiver.OnWritten(LINK_OK, now);
        EXPECT_EQ(destination, data);
    }
    {  // The complement one second later: the timer of the header has run out.
        Bytes destination(128);
        CXmodemReceiver receiver(destination);
        Started(receiver, 100);
        receiver.OnByte(packet[0], 100);
        receiver.OnByte(packet[1], 105);
        // Second 111 reaches the header deadline before the complement came; with no packet
        // accepted yet the refusal is a fresh "C".
        EXPECT_EQ(Written(receiver.OnIdle(111)), Bytes{ref::C});
    }
    {  // A body byte eleven seconds late is taken as line noise: the packet is refused.
        Bytes destination(128);
        CXmodemReceiver receiver(destination);
        Started(receiver, 100);
        XmodemStep step;
        // Header and body bytes up to index 66 all arrive at second 100; the byte at index 67
        // never arrives.
        for (size_t i = 0; i < 3 + 64; ++i) step = receiver.OnByte(packet[i], 100);
        // Ten seconds of silence after the last byte leave its timer running.
        ASSERT_EQ(receiver.OnIdle(110).kind, Kind::Read);
        // At eleven seconds it has run out; the bytes that follow at second 111 make no packet
        // that is accepted.
        step = receiver.OnIdle(111);
        for (size_t i = 3 + 65; i < packet.size(); ++i) step = receiver.OnByte(packet[i], 111);
        // The refusal of a first packet in CRC mode is "C", and nothing reaches the destination.
        EXPECT_EQ(Written(step), Bytes{ref::C});
        EXPECT_EQ(receiver.Result().bytes, 0u);
    }
}

TEST(SenderEngine, ACancelEndsTheWaitForAnAnswerAtTheNextPollAndAfterAPacketWentOut) {
    const Bytes data = ref::Pattern(300);
    {  // While waiting: the next poll without a byte ends the send.
        // The flag is read by the engine; here it is set only after packet 1 went out and the wait
        // for its answer began.
        std::atomic<int32_t> cancel{0};
        CXmodemSender sender(data, &cancel);
        sender.Start(0);
        EXPECT_EQ(Written(sender.OnByte(ref::C, 0)), ref::Packet(1, data, 0, true));
        ASSERT_EQ(sender.OnWritten(LINK_OK, 0).kind, Kind::Read);
        cancel = 1;
        // A cancelled send reports LINK_OK; only Ending() tells it apart from an EOT ending.
        EXPECT_EQ(sender.OnIdle(0).kind, Kind::Done);
        EXPECT_EQ(sender.Ending(), CXmodemSender::End::Cancelled);
        EXPECT_EQ(sender.Result(), LINK_OK);
    }
    {  // Set while a packet goes out: it goes out whole, then the send ends.
        std::atomic<int32_t> cancel{0};
        CXmodemSender sender(data, &cancel);
        sender.Start(0);
        // The write step is taken before the flag is set; the packet it carries is not cut short
        // by it.
        const XmodemStep packet = sender.OnByte(ref::C, 6);
        cancel = 1;
        EXPECT_EQ(Written(packet), ref::Packet(1, data, 0, true));
        // The cancel is seen once the write completes, so no wait for an answer follows.
        EXPECT_EQ(sender.OnWritten(LINK_OK, 6).kind, Kind::Done);
        EXPECT_EQ(sender.Ending(), CXmodemSender::End::Cancelled);
    }
}

TEST(SenderEngine, AFailedReadWhileWaitingEndsTheSendWithTheReadsResult) {
    const Bytes data = ref::Pattern(300);
    CXmodemSender sender(data, nullptr);
    sender.Start(0);
    sender.OnWritten(LINK_OK, 0);  // not writing: changes nothing
    // Second 1 is well inside any timer; the read's error code becomes the send's result
    // unchanged.
    EXPECT_EQ(sender.OnReadFailed(LINK_READ_ERROR, 1).kind, Kind::Done);
    EXPECT_EQ(sender.Ending(), CXmodemSender::End::ReadFailed);
    EXPECT_EQ(sender.Result(), LINK_READ_ERROR);
}

// Seeds run in each random test; SCOPED_TRACE names the failing seed so it can be replayed alone.
constexpr uint32_t kSeeds = 300;
// A bound on engine steps per seed: an engine that never reaches Done fails here instead of
// hanging the suite.
constexpr int kStepLimit = 200000;

// What a random receiver sends while the sender waits; nullopt: a silence. A stubborn one
// acknowledges nothing.
std::optional<uint8_t> ReceiverMove(std::mt19937& random, bool stubborn) {
    // Out of 100 rolls: 30 ACK (NAK when stubborn), 20 NAK, 20 C, 10 line noise, 2 CAN, 3 any
    // byte, 15 silence; a stubborn receiver thus answers NAK half the time and the sender must end
    // by its limits.
    const uint32_t roll = random() % 100;
    if (roll < 30) return stubborn ? ref::NAK : ref::ACK;
    if (roll < 50) return ref::NAK;
    if (roll < 70) return ref::C;
    if (roll < 80) return xmodem::kLineNoise;
    if (roll < 82) return ref::CAN;
    if (roll < 85) return static_cast<uint8_t>(random());
    return std::nullopt;
}

TEST(SenderEngine, AnyReceiverGetsWellFormedPacketsAndTheSendAlwaysEnds) {
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        // At most 699 bytes, six packets, so numbers never wrap and wire[1] is the packet's own
        // number.
        const Bytes data = ref::Pattern(random() % 700);
        // Every fourth seed is stubborn.
        const bool stubborn = seed % 4 == 0;
        CXmodemSender sender(data, nullptr);
        int64_t now = 0;
        int lastNumber = -1;
        int sameInARow = 0;
        int lastProgress = -1;
        XmodemStep step = sender.Start(now);
        for (int steps = 0; step.kind != Kind::Done; ++steps) {
            ASSERT_LT(steps, kStepLimit);
            if (step.kind == Kind::Read) {
                const std::optional<uint8_t> move = ReceiverMove(random, stubborn);
                // A silence moves the clock on 0 to 3 seconds, so only a run of silences adds up
                // to the 11-second timer.
                if (!move) now += random() % 4;
                step = move ? sender.OnByte(*move, now) : sender.OnIdle(now);
                continue;
            }
            const Bytes wire = Written(step);
            // Anything longer than one byte must be a whole packet: 132 bytes with a checksum, 133
            // with a CRC.
            if (wire.size() != 1) {
                ASSERT_TRUE(wire.size() == 132 || wire.size() == 133) << wire.size();
                const int number = wire[1];
                ASSERT_GE(number, 1);  // fewer than 256 packets here
                // The packet's size tells its mode, and its body must be the data from (number -
                // 1) * 128, e.g. packet 3 from byte 256.
                ASSERT_EQ(wire, ref::Packet(number, data, (number - 1) * 128u, wire.size() == 133));
                sameInARow = number == lastNumber ? sameInARow + 1 : 1;
                lastNumber = number;
                // Counts consecutive sendings of one packet; the bound allows the sendings of the
                // start phase, the first sending and one per refusal up to the error limit.
                ASSERT_LE(sameInARow, xmodem::kStartRequestLimit + 1 + xmodem::kErrorLimit);
                if (step.progress) {
                    // Progress, when a packet carries it, rises strictly and stays below 100.
                    ASSERT_GT(*step.progress, lastProgress);
                    ASSERT_LT(*step.progress, 100);
                    lastProgress = *step.progress;
                }
            } else {
                // The only one-byte write is EOT, and it reports no progress.
                ASSERT_EQ(wire[0], ref::EOT);
                ASSERT_FALSE(step.progress.has_value());
            }
            // One write in 50 fails, so endings on LINK_WRITE_ERROR are exercised too.
            step = sender.OnWritten(random() % 50 == 0 ? LINK_WRITE_ERROR : LINK_OK, now);
        }
        // The send must end with a recorded reason, and it counts as successful exactly for an EOT
        // or a cancel ending.
        EXPECT_NE(sender.Ending(), CXmodemSender::End::None);
        EXPECT_EQ(sender.Result() == LINK_OK, sender.Ending() == CXmodemSender::End::Eot ||
                                                  sender.Ending() == CXmodemSender::End::Cancelled);
    }
}

// What a random sender puts on the line next, given the packet the receiver expects.
Bytes SenderMove(std::mt19937& random, const Bytes& data, size_t expected, bool crc) {
    // Out of 100 rolls: 60 the expected packet, 2 EOT, 1 CAN, 27 zero to three random bytes, 5 a
    // repeat of the previous packet, 5 a packet numbered 0 to 7.
    const uint32_t roll = random() % 100;
    if (roll < 60 || roll >= 90) {
        size_t number = expected;
        if (roll >= 90) number = roll < 95 ? expected - 1 : random() % 8;
        // One packet in 20 is framed in the other mode than the receiver's.
        const bool mode = random() % 20 == 0 ? !crc : crc;
        // Number 0, reached when expected is 1 or drawn at random, gets offset data.size() and so
        // an all-FILL body.
        Bytes packet = ref::Packet(static_cast<int>(number & 0xFF), data,
                                   number == 0 ? data.size() : (number - 1) * 128, mode);
        // One in six gets one byte changed; the XOR value runs 1 to 255, so the byte always
        // differs.
        if (random() % 6 == 0) packet[random() % packet.size()] ^= 1 + random() % 255;
        // Cut short and completed by whatever follows, a packet passes a checksum one time in
        // 256 with wrong data: that weakness is the protocol's, so only CRC packets are cut.
        if (crc && mode && random() % 10 == 0) packet.resize(random() % packet.size());
        return packet;
    }
    if (roll < 62) return {ref::EOT};
    if (roll < 63) return {ref::CAN};
    Bytes garbage(random() % 4);
    for (uint8_t& byte : garbage) byte = static_cast<uint8_t>(random());
    return garbage;
}

TEST(ReceiverEngine, AnySenderLeavesOnlyAcceptedDataAndGetsOnlyRequestsAndAcks) {
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        // Up to 1199 bytes of data against a destination of 0 to 899 bytes, so many seeds
        // overflow; 0xEE marks bytes never written.
        Bytes data = ref::Pattern(random() % 1200);
        // One receiver in four uses checksum mode.
        const bool checksum = random() % 4 == 0;
        Bytes destination(random() % 900, 0xEE);
        CXmodemReceiver receiver(destination, {.checksum = checksum});
        std::deque<uint8_t> line;
        int64_t now = 0;
        XmodemStep step = receiver.Start();
        for (int steps = 0; step.kind != Kind::Done; ++steps) {
            ASSERT_LT(steps, kStepLimit);
            if (step.kind == Kind::Write) {
                const Bytes answer = Written(step);
                ASSERT_EQ(answer.size(), 1u);
                const size_t before = receiver.Result().bytes;
                // "C" asks for the first CRC packet; NAK for any other packet again.
                ASSERT_EQ(answer[0] == ref::C, !checksum && before == 0 && answer[0] != ref::ACK);
                step = receiver.OnWritten(LINK_OK, now);
                if (answer[0] == ref::ACK) {
                    // An ACK either stored a packet or ended the transfer, as for EOT or CAN.
                    ASSERT_TRUE(receiver.Result().bytes > before || step.kind == Kind::Done);
                } else {
                    ASSERT_TRUE(answer[0] == ref::C || answer[0] == ref::NAK);
                    // Refusals store nothing.
                    ASSERT_EQ(receiver.Result().bytes, before);
                }
                continue;
            }
            if (line.empty()) {
                if (random() % 8 == 0) {
                    // Silences of 1 to 12 seconds, so some run past the 11-second timer.
                    now += 1 + random() % 12;
                    step = receiver.OnIdle(now);
                    continue;
                }
                // The packet the receiver expects follows from what it has stored: 256 bytes
                // stored means packet 3.
                const size_t expected = receiver.Result().bytes / 128 + 1;
                const Bytes move = SenderMove(random, data, expected, !checksum);
                line.insert(line.end(), move.begin(), move.end());
                // SenderMove may return no bytes; the step stays a read and the loop draws again.
                if (line.empty()) continue;
            }
            step = receiver.OnByte(line.front(), now);
            line.pop_front();
        }
        const size_t stored = receiver.Result().bytes;
        ASSERT_LE(stored, destination.size());
        // Extends the data with FILL up to what was stored, since the last accepted packet may
        // reach past the data's end.
        data.resize(std::max(data.size(), stored), ref::FILL);
        EXPECT_TRUE(std::equal(destination.begin(), destination.begin() + stored, data.begin()));
        // Bytes past the stored count were never touched.
        EXPECT_TRUE(std::all_of(destination.begin() + stored, destination.end(),
                                [](uint8_t byte) { return byte == 0xEE; }));
    }
}

}  // namespace
