#include "xmodem_reference.h"

namespace ref {

uint16_t Crc(const uint8_t* data, size_t size) {
    uint16_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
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
    for (size_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 256 + 0x55);
    return data;
}

std::vector<uint8_t> Packet(int number, const std::vector<uint8_t>& data, size_t offset, bool crc) {
    std::vector<uint8_t> body(128, FILL);
    for (size_t i = 0; i < 128 && offset + i < data.size(); ++i) body[i] = data[offset + i];
    std::vector<uint8_t> packet = {SOH, static_cast<uint8_t>(number),
                                   static_cast<uint8_t>(255 - (number & 0xFF))};
    packet.insert(packet.end(), body.begin(), body.end());
    if (crc) {
        const uint16_t check = Crc(body.data(), body.size());
        packet.push_back(static_cast<uint8_t>(check >> 8));
        packet.push_back(static_cast<uint8_t>(check & 0xFF));
    } else {
        uint8_t sum = 0;
        for (uint8_t byte : body) sum = static_cast<uint8_t>(sum + byte);
        packet.push_back(sum);
    }
    return packet;
}

}  // namespace ref
