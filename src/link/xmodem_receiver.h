#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "link/xmodem_engine.h"
#include "link/xmodem_protocol.h"
#include "link/xmodem_timer.h"

// How a receive ended.
enum class ReceiveEnd {
    Eot,
    Cancelled,  // the sender sent CAN
    ErrorLimit,
    Overflow,
    StrayLimit,
    ReadFailed,  // the port's read failed (the line hung up)
    Stopped,     // the owner's cancel flag
};
struct ReceiveResult {
    size_t bytes = 0;  // stored at the start of the destination
    ReceiveEnd end = ReceiveEnd::ErrorLimit;
};

struct XmodemReceiveOptions {
    bool checksum = false;  // ask with NAK for checksum packets; else with "C" for CRC packets
    int errorLimit = xmodem::kErrorLimit;  // failed packet exchanges in a row that end it
};

// The receiving side of one XMODEM transfer into a buffer. Each packet exchange waits for a
// header, takes a packet and answers it: ACK when it is the expected one and intact, else
// the request character ("C", or NAK once a packet was accepted or in checksum mode).
// EOT and CAN are acknowledged and end the transfer; it never sends CAN itself. Calls
// that do not fit the current step change nothing and return it.
class CXmodemReceiver final : public IXmodemEngine {
  public:
    explicit CXmodemReceiver(std::span<uint8_t> destination, XmodemReceiveOptions options = {});
    CXmodemReceiver(const CXmodemReceiver&) = delete;
    CXmodemReceiver& operator=(const CXmodemReceiver&) = delete;

    // The first request, which starts the transfer.
    XmodemStep Start();
    XmodemStep OnByte(uint8_t byte, int64_t nowSeconds) override;
    XmodemStep OnIdle(int64_t nowSeconds) override;
    XmodemStep OnReadFailed(LinkStatus result, int64_t nowSeconds) override;
    XmodemStep OnWritten(LinkStatus result, int64_t nowSeconds) override;

    const ReceiveResult& Result() const { return m_result; }
    // Packet exchanges finished so far, answered or not: lets a driver act between packets.
    uint32_t Exchanges() const { return m_exchanges; }

  private:
    enum class State {
        Ready,
        Answering,
        AwaitHeader,
        AwaitNumber,
        AwaitComplement,
        AwaitBody,
        Done
    };
    // What follows once the answer has gone out.
    enum class Then { AwaitFirstHeader, Accept, Refused, EndOfTransfer, Cancelled };

    XmodemStep AwaitHeader(int64_t nowSeconds);
    XmodemStep OnHeaderWait(int64_t nowSeconds);
    XmodemStep TakeBodyByte(uint8_t byte, int64_t nowSeconds);
    XmodemStep CheckPacket();
    XmodemStep Store(int64_t nowSeconds);
    XmodemStep Answer(uint8_t byte, Then then);
    XmodemStep Refuse() { return Answer(m_request, Then::Refused); }
    XmodemStep Failed(ReceiveEnd limitEnd, int64_t nowSeconds);
    XmodemStep Finish(ReceiveEnd end);
    XmodemStep Read();
    XmodemStep Emit(const XmodemStep& step);

    std::span<uint8_t> m_destination;
    XmodemReceiveOptions m_options;
    State m_state = State::Ready;
    Then m_then = Then::AwaitFirstHeader;
    ReceiveResult m_result;
    uint32_t m_exchanges = 0;
    CXmodemTimer m_timer;
    uint8_t m_request;  // what asks for a packet (again)
    uint8_t m_answer = 0;
    uint8_t m_expected = 1;  // 255 is followed by 0
    int m_errors = 0;
    bool m_strayHeader = false;  // the header wait saw a byte that starts nothing
    uint8_t m_number = 0;
    std::array<uint8_t, xmodem::kDataSize + 2> m_body{};  // data, then the check bytes
    size_t m_bodyBytes = 0;
    uint8_t m_sum = 0;
    XmodemStep m_step;
};
