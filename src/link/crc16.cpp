#include "link/crc16.h"

uint16_t Crc16(std::span<const uint8_t> data) {
    uint32_t crc = 0;
    for (const uint8_t byte : data) {
        crc ^= static_cast<uint32_t>(byte) << 8;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1;
        }
    }
    return static_cast<uint16_t>(crc & 0xFFFF);
}
