#pragma once
// The XMODEM wire format written out again for the tests, independently of the link's
// own constants, so that a change to those shows up as a failing test.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ref {

constexpr uint8_t SOH = 0x01;
constexpr uint8_t EOT = 0x04;
constexpr uint8_t ACK = 0x06;
constexpr uint8_t NAK = 0x15;
constexpr uint8_t CAN = 0x18;
constexpr uint8_t C = 'C';
constexpr uint8_t FILL = 0x00;       // what our sender pads a short packet with
constexpr uint8_t PEER_FILL = 0x1A;  // what lrzsz's sx pads with

// CRC-16/XMODEM of any number of bytes (check value of "123456789": 0x31C3).
uint16_t Crc(const uint8_t* data, size_t size);

// length bytes of a recognisable pattern that includes 0xFF and the control characters.
std::vector<uint8_t> Pattern(size_t length);

// The packet number carries that holds data[offset, offset + 128), filled past the end.
std::vector<uint8_t> Packet(int number, const std::vector<uint8_t>& data, size_t offset, bool crc);

}  // namespace ref
