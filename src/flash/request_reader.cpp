#include "flash/request_reader.h"

#include <utility>

#include "flash/flash_timing.h"
#include "link/serial_link.h"

namespace {

constexpr uint64_t kTalkLimit = flash_timing::kTalkWithoutRequestLimitBytes;

}  // namespace

CRequestReader::CRequestReader(CSerialLink& link, const IClock& clock,
                               const std::atomic<int32_t>& cancelFlag, bool interactive,
                               IWaitNotices& notices)
    : m_link(link),
      m_clock(clock),
      m_cancelFlag(cancelFlag),
      m_interactive(interactive),
      m_notices(notices) {}

void CRequestReader::Start() {
    m_received.Clear();
    m_lastRequestMs = m_clock.NowMilliseconds();
    m_lastByteMs = m_lastRequestMs;
}

ReadEnd CRequestReader::ReadUntilTag() {
    do {
        if (const std::optional<ReadEnd> end = ReadOneByte()) return *end;
    } while (!m_received.TagComplete());
    return ReadEnd::Tag;
}

void CRequestReader::RequestAnswered() {
    // Counted from the end of the answer: a long transfer is no wait for a request.
    m_bytesSinceRequest = 0;
    m_lastRequestMs = m_clock.NowMilliseconds();
    m_waitNoticeGiven = false;
    m_messagesSinceTransfer = 0;
    m_received.Clear();
}

std::optional<ReadEnd> CRequestReader::ReadOneByte() {
    uint8_t* newest = m_received.ShiftForNextByte();
    int32_t result = m_link.ReadByte(newest);
    int pauses = 0;
    while (result == LINK_NO_DATA) {
        if (m_cancelFlag.load() != 0) return ReadEnd::Cancelled;
        // The pause ends as soon as the port is readable; a byte then read was not silence.
        const bool woken = m_link.WaitReadable(flash_timing::kPollPauseMs);
        result = m_link.ReadByte(newest);
        if (result != LINK_NO_DATA) break;
        if (++pauses > flash_timing::kSilencePauseLimit) {
            if (!m_interactive) {
                m_silence = Silence::NoByte;
                return ReadEnd::Silent;
            }
            pauses = 0;
        }
        if (WaitedTooLongForARequest()) {
            m_silence = Silence::NoRequestInTime;
            return ReadEnd::Silent;
        }
        NoticeLongWait();
        HintSilence();
        // Woken without a byte (a hang-up, say): still pause, so the loop cannot spin.
        if (woken) m_clock.SleepMilliseconds(flash_timing::kPollPauseMs);
    }
    if (result != LINK_OK) return ReadFailed();
    m_readFailures = 0;
    ByteHeard();
    m_deviceLines.Add(*newest);
    if (m_cancelFlag.load() != 0) return ReadEnd::Cancelled;
    ++m_bytesSinceRequest;
    if (WaitedTooLongForARequest()) {
        m_silence = m_bytesSinceRequest > kTalkLimit ? Silence::TalkWithoutRequest
                                                     : Silence::NoRequestInTime;
        return ReadEnd::Silent;
    }
    NoticeLongWait();
    return std::nullopt;
}

// A failed read leaves a zero in the byte's place; a port whose reads keep failing
// (an adapter pulled out) ends the run instead of being read for ever.
std::optional<ReadEnd> CRequestReader::ReadFailed() {
    if (m_cancelFlag.load() != 0) return ReadEnd::Cancelled;
    if (++m_readFailures >= flash_timing::kReadFailureLimit) return ReadEnd::PortReadFailing;
    m_clock.SleepMilliseconds(flash_timing::kReadFailurePauseMs);
    return std::nullopt;
}

// Only a non-interactive run gives up; a person can always press Stop.
bool CRequestReader::WaitedTooLongForARequest() const {
    if (m_interactive) return false;
    return m_bytesSinceRequest > kTalkLimit ||
           m_clock.NowMilliseconds() - m_lastRequestMs > flash_timing::kRequestWaitLimitMs;
}

void CRequestReader::NoticeLongWait() {
    if (m_interactive || m_waitNoticeGiven || m_bytesSinceRequest == 0) return;
    const int64_t waited = m_clock.NowMilliseconds() - m_lastRequestMs;
    if (waited < flash_timing::kWaitNoticeMs) return;
    m_waitNoticeGiven = true;
    m_notices.StillWaiting(m_bytesSinceRequest, m_messagesSinceTransfer, waited);
}

void CRequestReader::HintSilence() {
    if (!m_interactive || m_silenceHinted) return;
    const int64_t silent = m_clock.NowMilliseconds() - m_lastByteMs;
    if (silent < flash_timing::kSilenceHintMs) return;
    m_silenceHinted = true;
    m_notices.SilenceHint(m_bytesSinceRequest, silent);
}

void CRequestReader::ByteHeard() {
    m_lastByteMs = m_clock.NowMilliseconds();
    if (std::exchange(m_silenceHinted, false)) m_notices.SilenceHintCleared();
}
