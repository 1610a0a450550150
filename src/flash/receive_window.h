#pragma once

#include <array>
#include <cstdint>
#include <string>

// The last 255 bytes the device sent, oldest first, newest at position 254; position 255
// stays 0 so the window always reads as a terminated string. Zeros fill it after a clear.
class CReceiveWindow {
  public:
    static constexpr size_t kSize = 256;
    static constexpr size_t kNewest = 254;
    static constexpr size_t kTagLength = 6;
    static constexpr size_t kTagStart = kNewest + 1 - kTagLength;  // 249

    void Clear() { m_bytes.fill(0); }
    // Moves every byte one place towards the start; returns the (zeroed) newest place.
    uint8_t* ShiftForNextByte();
    // A tag is complete when the newest byte is ':'.
    bool TagComplete() const { return m_bytes[kNewest] == ':'; }
    // The six bytes from position 249.
    const uint8_t* Tag() const { return &m_bytes[kTagStart]; }
    // The tag as text, up to its first zero byte.
    std::string TagText() const;
    // What the device sent since the last clear: from the first nonzero byte up to the
    // next zero byte (so a zero received cuts it).
    std::string DeviceText() const;

  private:
    std::array<uint8_t, kSize> m_bytes{};
};
