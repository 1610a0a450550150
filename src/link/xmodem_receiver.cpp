#include <algorithm>
#include <array>
#include <cstring>

#include "link/serial_link.h"
#include "link/xmodem_protocol.h"

namespace {

constexpr int16_t kPacketAccepted = 1;
constexpr int16_t kEndOfTransfer = 4;
constexpr int16_t kCancelled = 24;
constexpr int16_t kNoPacket = -1;
constexpr int kNoHeader = -1;

bool EndsHeaderWait(int header) {
    return header == xmodem::kSoh || header == xmodem::kEot || header == xmodem::kCan;
}

}  // namespace

int16_t CSerialLink::ReceivePacket(uint16_t expected, uint8_t* packet, uint8_t* request,
                                   uint16_t* mode) {
    const auto refuse = [&] {
        (void)WriteByte(*request, 1);
        return kNoPacket;
    };

    StartTimer();
    int header = kNoHeader;
    for (;;) {
        uint8_t byte = 0;
        if (ReadByte(&byte) == LINK_OK && byte != xmodem::kLineNoise) {
            header = byte;
            if (EndsHeaderWait(header)) break;
        }
        if (TimerExpired()) break;
        WaitReadableWithinTimer();
    }
    if (header == xmodem::kEot || header == xmodem::kCan) {
        (void)WriteByte(xmodem::kAck, 1);
        return header == xmodem::kEot ? kEndOfTransfer : kCancelled;
    }
    if (header == kNoHeader) return refuse();
    if (header != xmodem::kSoh) return static_cast<int8_t>(header);

    if (*request == xmodem::kCrcRequest && *mode == 0) *mode = 1;
    uint8_t number = 0;
    uint8_t complement = 0;
    if (!ReadByteWithinTimer(&number) || !ReadByteWithinTimer(&complement)) return refuse();
    if (complement != 255 - number) return refuse();

    const size_t count = *mode != 0 ? xmodem::kDataSize + 2 : xmodem::kDataSize + 1;
    uint8_t sum = 0;
    StartTimer();
    for (size_t i = 0; i < count; ++i) {
        uint8_t byte = 0;
        if (!ReadByteWithinTimer(&byte)) byte = xmodem::kLineNoise;
        packet[i] = byte;
        if (i < xmodem::kDataSize) sum = static_cast<uint8_t>(sum + byte);
        StartTimer();
    }

    // A well-formed packet with the wrong number (a repeat, typically) is refused only
    // now: read as headers, its data could pass for EOT or CAN and end the transfer.
    if (number != expected) return refuse();

    const size_t checkAt = xmodem::kDataSize;
    bool intact = false;
    if (*mode != 0) {
        const uint32_t crc = Crc16(packet);
        intact = packet[checkAt] == (crc >> 8) && packet[checkAt + 1] == (crc & 0xFF);
    } else {
        intact = packet[checkAt] == sum;
    }
    if (!intact) return refuse();
    (void)WriteByte(xmodem::kAck, 1);
    *request = xmodem::kNak;
    return kPacketAccepted;
}

ReceiveResult CSerialLink::ReceiveXmodem(uint8_t* destination, size_t capacity) {
    ReceiveResult received;
    std::array<uint8_t, xmodem::kReceiveBufferSize> packet{};
    uint16_t expected = 1;
    int errors = 0;
    uint8_t request = xmodem::kCrcRequest;
    uint16_t mode = 0;

    (void)WriteByte(xmodem::kCrcRequest, 1);
    for (;;) {
        const int16_t result = ReceivePacket(expected, packet.data(), &request, &mode);
        if (result == kPacketAccepted) {
            const size_t stored = std::min(xmodem::kDataSize, capacity - received.bytes);
            if (stored > 0) std::memcpy(destination + received.bytes, packet.data(), stored);
            received.bytes += stored;
            if (stored < xmodem::kDataSize) {
                received.end = ReceiveEnd::Overflow;
                return received;
            }
            expected = expected + 1 > 255 ? 0 : static_cast<uint16_t>(expected + 1);
            errors = 0;
            continue;
        }
        if (result == kEndOfTransfer || result == kCancelled) {
            received.end = result == kEndOfTransfer ? ReceiveEnd::Eot : ReceiveEnd::Cancelled;
            return received;
        }
        // A wait that ended on stray bytes counts like an empty one, so a babbling sender
        // cannot keep the transfer alive.
        if (++errors >= xmodem::kErrorLimit) {
            received.end = result == kNoPacket ? ReceiveEnd::ErrorLimit : ReceiveEnd::StrayLimit;
            return received;
        }
    }
}
