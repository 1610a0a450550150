/*
 * Produces the expected wire bytes for the XMODEM tests: Pattern makes the data, Packet frames one
 * 128-byte window of it, and Crc computes the two check bytes Packet appends in CRC mode. A packet
 * is SOH, the number's low byte, its complement to 255, the body, then either the CRC high byte
 * first or a one-byte additive checksum.
 */
#include "xmodem_reference.h"

namespace ref {

uint16_t Crc(const uint8_t* data, size_t size) {
    uint16_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        // Shifts in one message bit at a time, most significant first; the polynomial is applied
        // when that bit differs from the CRC's top bit.
        for (int bit = 7; bit >= 0; --bit) {
            const bool in = ((data[i] >> bit) & 1) != 0;
            const bool top = (crc & 0x8000) != 0;
            crc = static_cast<uint16_t>(crc << 1);
            if (in != top) crc ^= 0x1021;
        }
    }
    return crc;
}

std::vector<uint8_t> Pattern(size_t length) {
    std::vector<uint8_t> data(length);
    // The i / 256 term moves the sequence on after every 256 bytes, since i * 7 alone repeats with
    // period 256: byte 0 is 0x55, byte 256 is 0x56.
    for (size_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 256 + 0x55);
    return data;
}

std::vector<uint8_t> Packet(int number, const std::vector<uint8_t>& data, size_t offset, bool crc) {
    constexpr size_t kHeader = 3;
    constexpr size_t kBody = 128;
    // Laid out at its final size: growing a three-byte vector by the body trips GCC 12's
    // array-bounds check at -O2.
    std::vector<uint8_t> packet(kHeader + kBody + (crc ? 2 : 1), FILL);
    packet[0] = SOH;
    packet[1] = static_cast<uint8_t>(number);
    packet[2] = static_cast<uint8_t>(255 - (number & 0xFF));
    uint8_t* const body = packet.data() + kHeader;
    // Bytes past the end of data keep FILL; an offset at or beyond data.size() gives an all-FILL
    // body.
    for (size_t i = 0; i < kBody && offset + i < data.size(); ++i) body[i] = data[offset + i];
    if (crc) {
        const uint16_t check = Crc(body, kBody);
        packet[kHeader + kBody] = static_cast<uint8_t>(check >> 8);
        packet[kHeader + kBody + 1] = static_cast<uint8_t>(check & 0xFF);
    } else {
        uint8_t sum = 0;
        for (size_t i = 0; i < kBody; ++i) sum = static_cast<uint8_t>(sum + body[i]);
        packet[kHeader + kBody] = sum;
    }
    return packet;
}

}  // namespace ref
