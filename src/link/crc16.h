#pragma once

#include <cstdint>
#include <span>

// The CRC of XMODEM: polynomial 0x1021, initial value 0, most significant bit first, no
// reflection, no final XOR.
uint16_t Crc16(std::span<const uint8_t> data);
