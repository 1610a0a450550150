/*
 * Heard counts consecutive repeats in m_same, and End reports a final count that no power of two
 * has already shown.
 */
#include "flash/message_repeats.h"

#include <bit>

bool CMessageRepeats::Heard(const std::string& text, uint64_t* countToShow) {
    if (m_same > 0 && text == m_last) {
        ++m_same;
        *countToShow = std::has_single_bit(m_same) ? m_same : 0;
        return true;
    }
    *countToShow = End();
    m_last = text;
    m_same = 1;
    return false;
}

uint64_t CMessageRepeats::End() {
    // A run of 5 returns 5; a run of 4 returns 0, since 4 was already shown.
    const uint64_t count = m_same > 1 && !std::has_single_bit(m_same) ? m_same : 0;
    m_same = 0;
    m_last.clear();
    return count;
}
