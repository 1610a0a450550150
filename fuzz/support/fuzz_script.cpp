/*
 * Turns the fuzz input into line events one at a time: a plain byte stands for itself, and the
 * escape byte joins the byte after it to name a literal 0x10, a failure, a cancel or a silence.
 */
#include "fuzz_script.h"

std::optional<FuzzEvent> CFuzzScript::Next() {
    if (Done()) return std::nullopt;
    const uint8_t byte = m_input[m_at++];
    if (byte != kEscape) return FuzzEvent{FuzzEvent::Kind::Byte, byte};
    if (Done()) return FuzzEvent{FuzzEvent::Kind::Byte, byte};  // a lone escape at the end
    const uint8_t code = m_input[m_at++];
    switch (code) {
        case kEscape:
            return FuzzEvent{FuzzEvent::Kind::Byte, kEscape};
        case 0xFD:
            return FuzzEvent{FuzzEvent::Kind::ReadFails, 0};
        case 0xFE:
            return FuzzEvent{FuzzEvent::Kind::WriteFails, 0};
        case 0xFF:
            return FuzzEvent{FuzzEvent::Kind::Cancel, 0};
        default:
            // Every other code, zero included, is a count of silence units: 0x10 0x05 gives five.
            return FuzzEvent{FuzzEvent::Kind::Silence, code};
    }
}
