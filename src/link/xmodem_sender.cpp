/*
 * Drives the sending side. In AwaitControl it reads one answer under a timer; OnControl turns that
 * answer into the next packet, a resend or EOT, and OnWritten checks the write before waiting
 * again. Prepare chooses between the next packet and EOT and reports progress. Send builds the
 * packet in m_wire, which the returned Write step points into, so the bytes stay valid until the
 * next call. Each result leaves through Emit, which keeps it in m_step for calls that do not fit
 * the state, and Finish records the End and the result.
 */
#include "link/xmodem_sender.h"

#include <algorithm>
#include <cstring>

#include "link/crc16.h"

namespace {

bool IsControlCharacter(uint8_t byte) {
    // Only ACK, NAK, CAN and "C" count as answers; any other byte but 0xFF ends the transfer as an
    // invalid answer.
    return byte == xmodem::kAck || byte == xmodem::kNak || byte == xmodem::kCan ||
           byte == xmodem::kCrcRequest;
}

}  // namespace

CXmodemSender::CXmodemSender(std::span<const uint8_t> data, const std::atomic<int32_t>* cancelFlag)
    : m_data(data), m_cancelFlag(cancelFlag) {}

XmodemStep CXmodemSender::Start(int64_t nowSeconds) {
    return m_state == State::Ready ? AwaitControl(nowSeconds) : m_step;
}

XmodemStep CXmodemSender::AwaitControl(int64_t nowSeconds) {
    m_state = State::AwaitControl;
    // Each wait gets a fresh timer, so the limit runs per answer, not per transfer.
    m_timer.Start(nowSeconds);
    return Emit(XmodemStep::Read(m_timer.Deadline()));
}

XmodemStep CXmodemSender::OnIdle(int64_t nowSeconds) {
    if (m_state != State::AwaitControl) return m_step;
    // Cancel is checked before the timer, so a set flag ends as Cancelled with LINK_OK even past
    // the deadline.
    if (Cancelled()) return Finish(End::Cancelled, LINK_OK);
    if (m_timer.Expired(nowSeconds)) return Finish(End::Timeout, LINK_TIMEOUT);
    return m_step;
}

XmodemStep CXmodemSender::OnReadFailed(LinkStatus result, int64_t) {
    if (m_state != State::AwaitControl) return m_step;
    return Finish(End::ReadFailed, result);
}

bool CXmodemSender::Cancelled() const {
    return m_cancelFlag != nullptr && m_cancelFlag->load() != 0;
}

XmodemStep CXmodemSender::OnByte(uint8_t byte, int64_t nowSeconds) {
    if (m_state != State::AwaitControl) return m_step;
    // 0xFF is handled as an empty poll, so the cancel flag and the timer still apply to it.
    if (byte == xmodem::kLineNoise) return OnIdle(nowSeconds);
    if (!IsControlCharacter(byte)) return Finish(End::InvalidCharacter, LINK_INVALID_CONTROL_CHAR);
    // An answer that comes too late counts as none.
    if (m_timer.Expired(nowSeconds)) return Finish(End::Timeout, LINK_TIMEOUT);
    return OnControl(byte);
}

XmodemStep CXmodemSender::OnControl(uint8_t control) {
    switch (control) {
        case xmodem::kCan:
            return Finish(End::Aborted, LINK_XMODEM_ABORTED);
        case xmodem::kAck:
            // Before the receiver's first request nothing has been sent: the ACK acknowledges
            // nothing.
            if (m_starting && m_crcRequests == 0) return m_step;
            // m_number wraps from 255 to 0; the offset moves past the packet just acknowledged.
            ++m_number;
            ++m_acknowledged;
            m_offset += xmodem::kDataSize;
            m_starting = false;
            m_refusals = 0;
            return Prepare();
        case xmodem::kNak:
            // The first NAK asks for checksum mode; it refuses nothing.
            if (m_starting) {
                // This NAK counts neither as a refusal nor as a resend; packet 1 goes out with
                // m_crc as it stands.
                m_starting = false;
                return Prepare();
            }
            ++m_refusals;
            ++m_resends;
            return Send(std::nullopt);
        default:  // "C"
            if (!m_starting) {
                // Once the transfer runs, a "C" can only mean the last packet was not taken:
                // send it again and count it like a NAK.
                ++m_refusals;
                ++m_resends;
                return Send(std::nullopt);
            }
            // With the limit of 5, the sixth "C" before any ACK or NAK ends with StartLimit; each
            // earlier one sends packet 1 again.
            if (++m_crcRequests > xmodem::kStartRequestLimit) {
                return Finish(End::StartLimit, LINK_PACKET_COUNT_ERROR);
            }
            m_crc = true;
            m_refusals = 0;
            return Prepare();
    }
}

XmodemStep CXmodemSender::Prepare() {
    // Empty data reaches EOT at the first request, because offset 0 is not below size 0; this also
    // keeps the percent from dividing by zero.
    if (m_offset >= m_data.size()) {
        // The answer to EOT is left in the input for the caller.
        m_state = State::SendingEot;
        m_wire[0] = xmodem::kEot;
        return Emit(XmodemStep::Write(std::span<const uint8_t>(m_wire.data(), 1)));
    }
    std::optional<int> progress;
    // Progress is reported only when the offset has moved since the last report, so repeats carry
    // none. Example: 1000 bytes at offset 384 give 38.4, reported as 38; the first packet reports
    // 0.
    if (m_reportedOffset != m_offset) {
        const double done =
            static_cast<double>(m_offset) / static_cast<double>(m_data.size()) * 100.0;
        progress = static_cast<int>(done);
        m_reportedOffset = m_offset;
    }
    return Send(progress);
}

// The packet at the current offset; a repeat carries the same bytes as the first sending.
XmodemStep CXmodemSender::Send(std::optional<int> progress) {
    m_state = State::SendingPacket;
    m_wire[0] = xmodem::kSoh;
    m_wire[1] = m_number;
    m_wire[2] = static_cast<uint8_t>(255 - m_number);
    const std::span<uint8_t> data(m_wire.data() + xmodem::kHeaderSize, xmodem::kDataSize);
    // Example: with 300 bytes, the third packet at offset 256 carries 44 data bytes and 84 fill
    // bytes.
    const size_t available = std::min(m_data.size() - m_offset, xmodem::kDataSize);
    std::memcpy(data.data(), m_data.data() + m_offset, available);
    std::fill(data.begin() + static_cast<std::ptrdiff_t>(available), data.end(), xmodem::kFillByte);
    const size_t checkAt = xmodem::kHeaderSize + xmodem::kDataSize;
    // 132 bytes with a one-byte sum, or 133 with the CRC high byte first.
    size_t size = xmodem::kChecksumPacketSize;
    if (m_crc) {
        const uint16_t crc = Crc16(data);
        m_wire[checkAt] = static_cast<uint8_t>(crc >> 8);
        m_wire[checkAt + 1] = static_cast<uint8_t>(crc & 0xFF);
        size = xmodem::kCrcPacketSize;
    } else {
        uint8_t sum = 0;
        for (const uint8_t byte : data) sum = static_cast<uint8_t>(sum + byte);
        m_wire[checkAt] = sum;
    }
    return Emit(XmodemStep::Write(std::span<const uint8_t>(m_wire.data(), size), progress));
}

XmodemStep CXmodemSender::OnWritten(LinkStatus result, int64_t nowSeconds) {
    // m_result still holds the last packet write's result, LINK_OK, because a failed write would
    // already have ended the transfer.
    if (m_state == State::SendingEot) return Finish(End::Eot, m_result);  // its result is not used
    if (m_state != State::SendingPacket) return m_step;
    m_result = result;
    if (result != LINK_OK) return Finish(End::WriteFailed, result);
    // The check follows the write, so the resend after the tenth refusal still goes out before the
    // transfer ends with LINK_DATA_ERROR.
    if (m_refusals >= xmodem::kErrorLimit) return Finish(End::ErrorLimit, LINK_DATA_ERROR);
    // A cancel seen here keeps the write's LINK_OK as the result.
    if (Cancelled()) return Finish(End::Cancelled, m_result);
    return AwaitControl(nowSeconds);
}

XmodemStep CXmodemSender::Finish(End end, LinkStatus result) {
    m_state = State::Done;
    m_end = end;
    m_result = result;
    return Emit(XmodemStep::Done());
}

XmodemStep CXmodemSender::Emit(const XmodemStep& step) {
    m_step = step;
    return step;
}
