#pragma once
// What travels on the line in an XMODEM transfer with 128-byte packets.

#include <cstddef>
#include <cstdint>

namespace xmodem {

constexpr uint8_t kSoh = 0x01;
constexpr uint8_t kEot = 0x04;
constexpr uint8_t kAck = 0x06;
constexpr uint8_t kNak = 0x15;
constexpr uint8_t kCan = 0x18;
constexpr uint8_t kCrcRequest = 0x43;  // "C"
constexpr uint8_t kLineNoise = 0xFF;   // what an idle or glitching line reads as; never a request

constexpr size_t kDataSize = 128;
constexpr size_t kHeaderSize = 3;  // SOH, number, 255 - number
constexpr size_t kCrcPacketSize = kHeaderSize + kDataSize + 2;
constexpr size_t kChecksumPacketSize = kHeaderSize + kDataSize + 1;

// Zero, so the last packet of an image block carries the same zeros as the zero-padded
// image buffer behind it.
constexpr uint8_t kFillByte = 0x00;

constexpr int kErrorLimit = 10;        // refusals of one packet, or failed waits of the receiver
constexpr int kStartRequestLimit = 5;  // "C" requests of one start that still get packet 1

// The timer runs out once more than this many whole seconds have passed.
constexpr int64_t kTimerLimitSeconds = 10;

}  // namespace xmodem
