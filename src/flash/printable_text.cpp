#include "flash/printable_text.h"

#include <array>
#include <cstdint>

namespace {

// What stays as it is: on a screen, printable text (with or without its line ends); in a
// store, any character.
enum class Kept { Line, Text, AnyCharacter };

// The length of the valid UTF-8 sequence at the start of bytes, or 0 when there is none
// (overlong forms, surrogates and values past U+10FFFF do not count, nor the C1 controls
// unless `controls`).
size_t Utf8SequenceLength(std::string_view bytes, bool controls) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    const uint8_t lead = byte(0);
    size_t length = 0;
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        if (lead == 0xC2 && !controls) low = 0xA0;  // U+0080 to U+009F are control characters
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (bytes.size() < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

bool KeptAsItIs(uint8_t byte, Kept kept) {
    if (kept == Kept::AnyCharacter) return byte != 0 && byte < 0x80;
    if (byte == '\r' || byte == '\n' || byte == '\t') return kept == Kept::Text;
    return byte >= 0x20 && byte < 0x7F;
}

void AppendEscaped(std::string& out, uint8_t byte) {
    static constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                  '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

std::string Escaped(std::string_view bytes, Kept kept) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const auto byte = static_cast<uint8_t>(bytes.front());
        size_t taken = 1;
        if (KeptAsItIs(byte, kept)) {
            out += static_cast<char>(byte);
        } else if (const size_t length =
                       byte >= 0x80 ? Utf8SequenceLength(bytes, kept == Kept::AnyCharacter) : 0) {
            out.append(bytes.substr(0, length));
            taken = length;
        } else {
            AppendEscaped(out, byte);
        }
        bytes.remove_prefix(taken);
    }
    return out;
}

}  // namespace

std::string PrintableText(std::string_view bytes) { return Escaped(bytes, Kept::Text); }

std::string PrintableLine(std::string_view bytes) { return Escaped(bytes, Kept::Line); }

std::string Utf8Text(std::string_view bytes) { return Escaped(bytes, Kept::AnyCharacter); }
