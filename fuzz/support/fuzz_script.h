#pragma once
// A fuzz input read as what happens on a line: plain bytes arrive as they stand, and 0x10
// starts an escape, so that seeds stay readable exchanges:
//   0x10 0x10  the byte 0x10
//   0x10 0xFD  the next read fails (the line hung up)
//   0x10 0xFE  the next write fails
//   0x10 0xFF  the owner asks to cancel
//   0x10 n     n units of silence (a unit is the target's own: a second, 100 ms)

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

struct FuzzEvent {
    enum class Kind { Byte, Silence, ReadFails, WriteFails, Cancel };
    Kind kind = Kind::Byte;
    uint8_t value = 0;  // the byte, or the units of silence
};

class CFuzzScript {
  public:
    static constexpr uint8_t kEscape = 0x10;

    explicit CFuzzScript(std::span<const uint8_t> input) : m_input(input) {}

    // The next event; nothing once the input is used up.
    std::optional<FuzzEvent> Next();
    bool Done() const { return m_at >= m_input.size(); }

  private:
    std::span<const uint8_t> m_input;
    size_t m_at = 0;
};
