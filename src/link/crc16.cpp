#include "link/serial_link.h"
#include "link/xmodem_protocol.h"

// CRC-16 with polynomial 0x1021, initial value 0, most significant bit first, no final XOR.
uint32_t CSerialLink::Crc16(const uint8_t* data) {
    uint32_t crc = 0;
    for (size_t i = 0; i < xmodem::kDataSize; ++i) {
        crc ^= static_cast<uint32_t>(data[i]) << 8;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1;
        }
    }
    return crc & 0xFFFF;
}
