/*
 * Each received byte goes into the slot that ShiftForNextByte zeroes at position 254, and the text
 * readers stop at the first zero.
 */
#include "flash/receive_window.h"

#include <algorithm>
#include <cstring>

uint8_t* CReceiveWindow::ShiftForNextByte() {
    std::memmove(&m_bytes[0], &m_bytes[1], kSize - 1);
    m_bytes[kNewest] = 0;
    return &m_bytes[kNewest];
}

namespace {

std::string TextUpToZero(const uint8_t* begin, const uint8_t* end) {
    const uint8_t* stop = std::find(begin, end, 0);
    return std::string(begin, stop);
}

}  // namespace

std::string CReceiveWindow::TagText() const { return TextUpToZero(Tag(), Tag() + kTagLength); }

std::string CReceiveWindow::DeviceText() const {
    const uint8_t* end = &m_bytes[kNewest] + 1;
    // Skips the leading zeros that Clear left.
    const uint8_t* first = std::find_if(m_bytes.data(), end, [](uint8_t b) { return b != 0; });
    return TextUpToZero(first, end);
}
