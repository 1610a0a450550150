/*
 * Runs the receiving side as a chain of small steps: each public call checks m_state, does at most
 * one thing and returns the next step through Emit. Emit keeps that step in m_step, so a call that
 * does not fit the state can hand it back unchanged. A packet exchange goes through the header,
 * number, complement and body states, then Answering. Each answer is a one-byte Write, and
 * OnWritten picks what follows from m_then. m_errors counts failed exchanges in a row, m_exchanges
 * counts them all, and each accepted packet fills the next 128 bytes of the destination.
 */
#include "link/xmodem_receiver.h"

#include <algorithm>
#include <cstring>

#include "link/crc16.h"

CXmodemReceiver::CXmodemReceiver(std::span<uint8_t> destination, XmodemReceiveOptions options)
    : m_destination(destination),
      m_options(options),
      m_request(options.checksum ? xmodem::kNak : xmodem::kCrcRequest) {}

XmodemStep CXmodemReceiver::Start() {
    // Only the first call sends the request; a later call returns the current step.
    return m_state == State::Ready ? Answer(m_request, Then::AwaitFirstHeader) : m_step;
}

XmodemStep CXmodemReceiver::AwaitHeader(int64_t nowSeconds) {
    // One timer covers the header, the packet number and its complement.
    m_state = State::AwaitHeader;
    // The stray flag covers one header wait only, so just the bytes seen in this wait decide
    // between a refusal and a silent stray count.
    m_strayHeader = false;
    m_timer.Start(nowSeconds);
    return Read();
}

XmodemStep CXmodemReceiver::OnByte(uint8_t byte, int64_t nowSeconds) {
    switch (m_state) {
        case State::AwaitHeader:
            if (byte == xmodem::kSoh) {
                m_state = State::AwaitNumber;
                return Read();
            }
            // EOT and CAN are acknowledged first; the transfer ends only when OnWritten sees that
            // the ACK was written.
            if (byte == xmodem::kEot) return Answer(xmodem::kAck, Then::EndOfTransfer);
            if (byte == xmodem::kCan) return Answer(xmodem::kAck, Then::Cancelled);
            // 0xFF reads as an idle line, so it is neither stray nor a header; every byte that
            // starts nothing still falls through to the timer check.
            if (byte != xmodem::kLineNoise) m_strayHeader = true;
            return OnHeaderWait(nowSeconds);
        case State::AwaitNumber:
            m_number = byte;
            m_state = State::AwaitComplement;
            return Read();
        case State::AwaitComplement:
            // Packet number 1 needs 254 here; a mismatch is refused at once, without reading a
            // body.
            if (byte != 255 - m_number) return Refuse();
            m_state = State::AwaitBody;
            m_bodyBytes = 0;
            m_sum = 0;
            m_timer.Start(nowSeconds);
            return Read();
        case State::AwaitBody:
            return TakeBodyByte(byte, nowSeconds);
        default:
            return m_step;
    }
}

XmodemStep CXmodemReceiver::OnIdle(int64_t nowSeconds) {
    switch (m_state) {
        case State::AwaitHeader:
            return OnHeaderWait(nowSeconds);
        case State::AwaitNumber:
        case State::AwaitComplement:
            return m_timer.Expired(nowSeconds) ? Refuse() : m_step;
        case State::AwaitBody:
            // A body byte that never came is taken as 0xFF, as a silent line reads.
            return m_timer.Expired(nowSeconds) ? TakeBodyByte(xmodem::kLineNoise, nowSeconds)
                                               : m_step;
        default:
            return m_step;
    }
}

XmodemStep CXmodemReceiver::OnReadFailed(LinkStatus, int64_t) {
    if (m_state == State::Ready || m_state == State::Answering || m_state == State::Done) {
        return m_step;
    }
    return Finish(ReceiveEnd::ReadFailed);
}

XmodemStep CXmodemReceiver::OnHeaderWait(int64_t nowSeconds) {
    if (!m_timer.Expired(nowSeconds)) return m_step;
    // A silent header wait is answered with the request, and the exchange counts through Failed
    // once that answer is written.
    if (!m_strayHeader) return Refuse();
    // Stray bytes are not answered, but they count, so that a babbling sender cannot keep
    // the transfer alive.
    ++m_exchanges;
    return Failed(ReceiveEnd::StrayLimit, nowSeconds);
}

// Each body byte has a timer of its own.
XmodemStep CXmodemReceiver::TakeBodyByte(uint8_t byte, int64_t nowSeconds) {
    // Only the 128 data bytes enter the sum, which wraps modulo 256; the check byte at index 128
    // is kept out of it.
    if (m_bodyBytes < xmodem::kDataSize) m_sum = static_cast<uint8_t>(m_sum + byte);
    m_body[m_bodyBytes++] = byte;
    m_timer.Start(nowSeconds);
    // The header bytes are not stored, so a packet's body is 129 bytes in checksum mode and 130 in
    // CRC mode.
    const size_t count = m_options.checksum ? xmodem::kDataSize + 1 : xmodem::kDataSize + 2;
    return m_bodyBytes < count ? Read() : CheckPacket();
}

XmodemStep CXmodemReceiver::CheckPacket() {
    // A well-formed packet with the wrong number (a repeat, typically) is refused only now:
    // read as headers, its data could pass for EOT or CAN and end the transfer.
    if (m_number != m_expected) return Refuse();
    const size_t checkAt = xmodem::kDataSize;
    bool intact = false;
    if (m_options.checksum) {
        intact = m_body[checkAt] == m_sum;
    } else {
        const uint16_t crc = Crc16(std::span<const uint8_t>(m_body.data(), xmodem::kDataSize));
        // CRC bytes arrive high byte first: a CRC of 0x1234 must read 0x12, then 0x34.
        intact = m_body[checkAt] == (crc >> 8) && m_body[checkAt + 1] == (crc & 0xFF);
    }
    if (!intact) return Refuse();
    // From now on refusals ask with NAK, even in CRC mode.
    m_request = xmodem::kNak;
    return Answer(xmodem::kAck, Then::Accept);
}

XmodemStep CXmodemReceiver::OnWritten(LinkStatus, int64_t nowSeconds) {
    if (m_state != State::Answering) return m_step;
    // The first request is no exchange, so it counts neither in m_exchanges nor in m_errors.
    if (m_then == Then::AwaitFirstHeader) return AwaitHeader(nowSeconds);
    ++m_exchanges;
    if (m_then == Then::Refused) return Failed(ReceiveEnd::ErrorLimit, nowSeconds);
    if (m_then == Then::EndOfTransfer) return Finish(ReceiveEnd::Eot);
    if (m_then == Then::Cancelled) return Finish(ReceiveEnd::Cancelled);
    return Store(nowSeconds);
}

// The accepted packet's data, as far as the destination has room for it.
XmodemStep CXmodemReceiver::Store(int64_t nowSeconds) {
    // Example: with 300 bytes of room the third packet finds 44 left, stores them and ends with
    // Overflow. With exactly 256 of room, two packets are stored whole and a third ends with
    // Overflow, storing nothing.
    const size_t stored = std::min(xmodem::kDataSize, m_destination.size() - m_result.bytes);
    if (stored > 0) std::memcpy(m_destination.data() + m_result.bytes, m_body.data(), stored);
    m_result.bytes += stored;
    if (stored < xmodem::kDataSize) return Finish(ReceiveEnd::Overflow);
    // m_expected wraps from 255 to 0; an accepted packet clears the run of failures.
    ++m_expected;
    m_errors = 0;
    return AwaitHeader(nowSeconds);
}

XmodemStep CXmodemReceiver::Failed(ReceiveEnd limitEnd, int64_t nowSeconds) {
    // With the default limit of 10, the tenth failed exchange in a row ends the transfer; a limit
    // of 0 or less ends it at the first failure.
    if (++m_errors >= m_options.errorLimit) return Finish(limitEnd);
    return AwaitHeader(nowSeconds);
}

XmodemStep CXmodemReceiver::Answer(uint8_t byte, Then then) {
    m_state = State::Answering;
    m_answer = byte;
    m_then = then;
    // The span points at m_answer, so the byte stays valid until a later call replaces it.
    return Emit(XmodemStep::Write(std::span<const uint8_t>(&m_answer, 1)));
}

XmodemStep CXmodemReceiver::Finish(ReceiveEnd end) {
    m_state = State::Done;
    m_result.end = end;
    return Emit(XmodemStep::Done());
}

// Number and complement reads share the header wait's deadline, since the timer restarts only at a
// header wait, at the body and with each body byte.
XmodemStep CXmodemReceiver::Read() { return Emit(XmodemStep::Read(m_timer.Deadline())); }

XmodemStep CXmodemReceiver::Emit(const XmodemStep& step) {
    m_step = step;
    return step;
}
