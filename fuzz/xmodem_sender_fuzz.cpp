// The XMODEM sender against hostile answers: any bytes, silences of whole seconds, failed
// writes and reads and the owner's cancel flag; no port, no waiting. The first two bytes give
// the length of the data.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine_line.h"
#include "fuzz_check.h"
#include "fuzz_script.h"
#include "link/crc16.h"
#include "link/xmodem_protocol.h"
#include "link/xmodem_sender.h"

namespace {

// Bounds the loop, so a sender that never reaches Done aborts the run rather than hanging the
// fuzzer.
constexpr int kStepLimit = 1'000'000;

// A packet as the data and the mode say it must be.
void CheckPacket(std::span<const uint8_t> wire, std::span<const uint8_t> data, size_t offset) {
    // This target does not fix which size the sender uses; the trailer check below follows
    // whichever size came out.
    FUZZ_CHECK(wire.size() == xmodem::kChecksumPacketSize || wire.size() == xmodem::kCrcPacketSize);
    FUZZ_CHECK(wire[0] == xmodem::kSoh);
    // The block number and its complement add to 0xFF modulo 256: block 1 carries 0xFE beside it.
    FUZZ_CHECK(static_cast<uint8_t>(wire[1] + wire[2]) == 0xFF);
    // Block numbers start at 1 and wrap through the cast: the packet at index 255 carries 0.
    FUZZ_CHECK(wire[1] == static_cast<uint8_t>(offset / xmodem::kDataSize + 1));
    const std::span<const uint8_t> body = wire.subspan(xmodem::kHeaderSize, xmodem::kDataSize);
    for (size_t i = 0; i < xmodem::kDataSize; ++i) {
        const size_t at = offset + i;
        // Past the end of the data the body must be the fill byte, so a short last packet is
        // checked byte by byte too.
        FUZZ_CHECK(body[i] == (at < data.size() ? data[at] : xmodem::kFillByte));
    }
    const size_t checkAt = xmodem::kHeaderSize + xmodem::kDataSize;
    if (wire.size() == xmodem::kCrcPacketSize) {
        const uint16_t crc = Crc16(body);
        // The CRC goes high byte first.
        FUZZ_CHECK(wire[checkAt] == (crc >> 8) && wire[checkAt + 1] == (crc & 0xFF));
    } else {
        uint8_t sum = 0;
        // The checksum is the body's byte sum modulo 256.
        for (const uint8_t byte : body) sum = static_cast<uint8_t>(sum + byte);
        FUZZ_CHECK(wire[checkAt] == sum);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size < 2) return 0;
    // Two big-endian bytes kept under 4096: 0x12 0x34 gives 4660 % 4096 = 564.
    const size_t length = (static_cast<size_t>(input[0]) << 8 | input[1]) % 4096;
    std::vector<uint8_t> data(length);
    // The bytes vary with position, so a packet holding another offset's data fails the body
    // check.
    for (size_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(i * 7 + (i >> 7));
    CFuzzScript script(std::span<const uint8_t>(input + 2, size - 2));

    std::atomic<int32_t> cancel{0};
    CXmodemSender sender(data, &cancel);
    CEngineLine line(script);
    bool eotSent = false;
    size_t highestOffset = 0;
    XmodemStep step = sender.Start(line.Now());
    for (int steps = 0; step.kind != XmodemStep::Kind::Done; ++steps) {
        FUZZ_CHECK(steps < kStepLimit);
        if (step.kind == XmodemStep::Kind::Write) {
            // Nothing may go out once EOT has been sent.
            FUZZ_CHECK(!eotSent);
            if (step.bytes.size() == 1) {
                // A one-byte write must be EOT; every longer write is checked as a packet.
                FUZZ_CHECK(step.bytes[0] == xmodem::kEot);
                eotSent = true;
            } else {
                // Packets go out in order: the next one only after the last was acknowledged.
                const size_t offset = static_cast<size_t>(static_cast<uint8_t>(step.bytes[1] - 1)) *
                                      xmodem::kDataSize;
                // With empty data, any packet at all fails this check.
                FUZZ_CHECK(offset < length);
                // The same offset again is a resend and one packet further is the next;
                // highestOffset starts at 0, so the first packet must be block 1.
                FUZZ_CHECK(offset == highestOffset || offset == highestOffset + xmodem::kDataSize);
                highestOffset = offset;
                CheckPacket(step.bytes, data, offset);
            }
            step = line.Written(sender);
            continue;
        }
        // The callback sets the flag the sender was given, so the script can make the owner cancel
        // in mid-transfer.
        step = line.Heard(sender, step, [&cancel] { cancel = 1; });
    }
    const CXmodemSender::End end = sender.Ending();
    // A finished sender must say how it ended.
    FUZZ_CHECK(end != CXmodemSender::End::None);
    FUZZ_CHECK((end == CXmodemSender::End::Eot) == eotSent);
    // Only an EOT ending or a cancel count as success.
    FUZZ_CHECK((sender.Result() == LINK_OK) ==
               (end == CXmodemSender::End::Eot || end == CXmodemSender::End::Cancelled));
    return 0;
}
