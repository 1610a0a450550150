#pragma once
// Reads the device's output up to its next request tag, with the run's patience: how long a
// device may stay silent or talk without a request, and what the person is told meanwhile.

#include <atomic>
#include <cstdint>
#include <optional>

#include "flash/device_lines.h"
#include "flash/receive_window.h"
#include "flash/run_reasons.h"
#include "platform/clock.h"

class CSerialLink;

// What the reader tells while it waits; the run words it.
class IWaitNotices {
  public:
    virtual ~IWaitNotices() = default;
    // A non-interactive run has heard bytes but no request for a while: said once a wait.
    // messages: the requests of that wait that needed no transfer.
    virtual void StillWaiting(uint64_t heardBytes, uint64_t messages, int64_t waitedMs) = 0;
    // An interactive run's device has sent nothing for a while (said once), and then spoke.
    virtual void SilenceHint(uint64_t heardBytes, int64_t silentMs) = 0;
    virtual void SilenceHintCleared() = 0;
};

enum class ReadEnd {
    Tag,              // a request tag is complete in Received()
    Cancelled,        // a stop was asked for
    Silent,           // the device counts as silent, as Silence() says
    PortReadFailing,  // reads kept failing (an adapter pulled out)
};

class CRequestReader {
  public:
    CRequestReader(CSerialLink& link, const IClock& clock, const std::atomic<int32_t>& cancelFlag,
                   bool interactive, IWaitNotices& notices);

    // The wait for the first request begins now.
    void Start();
    ReadEnd ReadUntilTag();
    // The request was answered: the next wait is counted from now, not from the request.
    void RequestAnswered();
    // A message that needed no transfer: the wait for a transfer request goes on.
    void MessageWithoutTransfer() { ++m_messagesSinceTransfer; }

    CReceiveWindow& Received() { return m_received; }
    CDeviceLines& DeviceLines() { return m_deviceLines; }
    Silence SilenceKind() const { return m_silence; }
    uint64_t BytesSinceRequest() const { return m_bytesSinceRequest; }
    uint64_t MessagesSinceTransfer() const { return m_messagesSinceTransfer; }

  private:
    // One byte into the window, or why there is none.
    std::optional<ReadEnd> ReadOneByte();
    std::optional<ReadEnd> ReadFailed();
    bool WaitedTooLongForARequest() const;
    void NoticeLongWait();
    void HintSilence();
    void ByteHeard();

    CSerialLink& m_link;
    const IClock& m_clock;
    const std::atomic<int32_t>& m_cancelFlag;
    bool m_interactive;
    IWaitNotices& m_notices;
    CReceiveWindow m_received;
    CDeviceLines m_deviceLines;
    int m_readFailures = 0;
    uint64_t m_bytesSinceRequest = 0;
    uint64_t m_messagesSinceTransfer = 0;  // requests that needed no transfer, in this wait
    int64_t m_lastRequestMs = 0;
    int64_t m_lastByteMs = 0;
    bool m_waitNoticeGiven = false;
    bool m_silenceHinted = false;
    Silence m_silence = Silence::NoByte;
};
