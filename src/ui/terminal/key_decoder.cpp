/*
 * Decodes terminal input byte by byte and keeps a partial escape sequence between Feed calls, so a
 * sequence split across reads still decodes. Bytes outside a sequence map straight to keys, and an
 * ESC starts a sequence. The caller calls Flush when nothing more arrives in time; otherwise a
 * lone Escape waits for the next byte.
 */
#include "ui/terminal/key_decoder.h"

namespace {

constexpr char kEscape = '\x1b';
constexpr char kCtrlC = '\x03';

bool IsFinalByte(char byte) { return byte >= '@' && byte <= '~'; }

// Called only after IsArrow has passed, so the default case stands for 'D'.
Key ArrowKey(char final) {
    switch (final) {
        case 'A':
            return {KeyCode::Up};
        case 'B':
            return {KeyCode::Down};
        case 'C':
            return {KeyCode::Right};
        default:
            return {KeyCode::Left};
    }
}

bool IsArrow(char final) { return final >= 'A' && final <= 'D'; }

}  // namespace

std::vector<Key> CKeyDecoder::Feed(std::string_view bytes) {
    std::vector<Key> keys;
    for (char byte : bytes) {
        if (!m_sequence.empty()) {
            TakeSequenceByte(byte, keys);
        } else if (byte == kEscape) {
            m_sequence.push_back(byte);
        } else if (byte == '\r' || byte == '\n') {
            // CR and LF each give an Enter, so a terminal sending CR LF yields two Enters.
            keys.push_back({KeyCode::Enter});
        } else if (byte == kCtrlC) {
            keys.push_back({KeyCode::Interrupt});
        } else {
            keys.push_back({KeyCode::Character, byte});
        }
    }
    return keys;
}

// ESC [ ... final or ESC O final; anything else after ESC means the Escape key was pressed.
void CKeyDecoder::TakeSequenceByte(char byte, std::vector<Key>& keys) {
    if (m_sequence.size() == 1) {
        if (byte == '[' || byte == 'O') {
            m_sequence.push_back(byte);
            return;
        }
        m_sequence.clear();
        keys.push_back({KeyCode::Escape});
        // The byte after a lone ESC is decoded afresh, so ESC x yields Escape then 'x', and ESC
        // ESC leaves the second ESC pending as a new sequence.
        const std::vector<Key> rest = Feed(std::string_view(&byte, 1));
        keys.insert(keys.end(), rest.begin(), rest.end());
        return;
    }
    m_sequence.push_back(byte);
    const bool ss3 = m_sequence[1] == 'O';
    // After ESC [, parameter bytes such as '1' and ';' stay buffered until a byte in '@'..'~' ends
    // the sequence; after ESC O, the very next byte ends it.
    if (!ss3 && !IsFinalByte(byte)) return;  // parameters of a longer sequence
    // Only the three bytes ESC [ or ESC O followed by A to D make an arrow. ESC [ 1 ; 5 A also
    // ends a sequence, but it yields no key.
    const bool plainArrow = m_sequence.size() == 3 && IsArrow(byte);
    m_sequence.clear();
    if (plainArrow) keys.push_back(ArrowKey(byte));  // other keys (F1, Home...) mean nothing here
}

std::vector<Key> CKeyDecoder::Flush() {
    if (m_sequence.empty()) return {};
    m_sequence.clear();
    return {{KeyCode::Escape}};
}
