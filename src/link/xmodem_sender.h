#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "link/xmodem_engine.h"
#include "link/xmodem_protocol.h"
#include "link/xmodem_timer.h"

// The sending side of one XMODEM transfer of a buffer: the receiver's first request picks
// CRC ("C") or checksum (NAK) packets; each acknowledgement moves on to the next packet and
// EOT ends the data. Calls that do not fit the current step change nothing and return it.
class CXmodemSender final : public IXmodemEngine {
  public:
    enum class End {
        None,              // still running
        Eot,               // all data acknowledged, EOT sent
        Cancelled,         // the owner's cancel flag, seen after a packet or while waiting
        Timeout,           // no control character within the timer
        InvalidCharacter,  // a byte that is no control character
        Aborted,           // the receiver sent CAN
        WriteFailed,       // a packet could not be written
        ReadFailed,        // the port's read failed while waiting for an answer
        ErrorLimit,        // one packet refused too often
        StartLimit,        // too many "C" requests before the first answer
    };

    // cancelFlag: non-zero asks to stop after the current packet, or at once while waiting
    // for an answer (may be null).
    CXmodemSender(std::span<const uint8_t> data, const std::atomic<int32_t>* cancelFlag);
    CXmodemSender(const CXmodemSender&) = delete;
    CXmodemSender& operator=(const CXmodemSender&) = delete;

    // The wait for the receiver's first request.
    XmodemStep Start(int64_t nowSeconds);
    XmodemStep OnByte(uint8_t byte, int64_t nowSeconds) override;
    XmodemStep OnIdle(int64_t nowSeconds) override;
    XmodemStep OnReadFailed(LinkStatus result, int64_t nowSeconds) override;
    XmodemStep OnWritten(LinkStatus result, int64_t nowSeconds) override;

    End Ending() const { return m_end; }
    // LINK_OK for Eot and Cancelled; the write's or read's result for WriteFailed and
    // ReadFailed; else the failure.
    LinkStatus Result() const { return m_result; }
    // Packets the receiver acknowledged, packets sent again after a refusal, and whether
    // the receiver asked for CRC packets.
    int PacketsAcknowledged() const { return m_acknowledged; }
    int Resends() const { return m_resends; }
    bool UsesCrc() const { return m_crc; }

  private:
    enum class State { Ready, AwaitControl, SendingPacket, SendingEot, Done };

    XmodemStep AwaitControl(int64_t nowSeconds);
    bool Cancelled() const;
    XmodemStep OnControl(uint8_t control);
    XmodemStep Prepare();
    XmodemStep Send(std::optional<int> progress);
    XmodemStep Finish(End end, LinkStatus result);
    XmodemStep Emit(const XmodemStep& step);

    std::span<const uint8_t> m_data;
    const std::atomic<int32_t>* m_cancelFlag;
    State m_state = State::Ready;
    End m_end = End::None;
    LinkStatus m_result = LINK_OK;
    CXmodemTimer m_timer;
    uint8_t m_number = 1;  // 255 is followed by 0
    size_t m_offset = 0;
    std::optional<size_t> m_reportedOffset;
    int m_refusals = 0;      // of the current packet, once the start is over
    bool m_starting = true;  // until the first ACK or NAK
    int m_crcRequests = 0;   // "C" requests while starting
    int m_acknowledged = 0;
    int m_resends = 0;
    bool m_crc = false;
    std::array<uint8_t, xmodem::kCrcPacketSize> m_wire{};
    XmodemStep m_step;
};
