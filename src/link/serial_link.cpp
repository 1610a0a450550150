#include "link/serial_link.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include "link/xmodem_protocol.h"
#include "platform/clock.h"
#include "platform/serial_device.h"

namespace {

constexpr int kWriteTimeoutMs = 1000;  // one write's limit, as the port's write time-out
constexpr int kWriteRetryLimit = 100;  // writes that moved nothing, after the first one
constexpr int kMillisecondsPerSecond = 1000;
// In the timer's last whole second the moment it runs out is unknown to a whole-second
// clock, so waits there are this short.
constexpr int kLastSecondWaitMs = 10;
// A transfer's wait is cut into slices this long, so that the engine sees its owner's cancel
// flag and a line that hung up (a hung-up line sleeps out its wait) soon after they happen.
constexpr int kWaitSliceMs = 100;

}  // namespace

CSerialLink::CSerialLink(const std::string& devicePath, int baudRate,
                         const std::atomic<int32_t>* cancelFlag, IProgressWindow* progress)
    : CSerialLink(CreateSerialDevice(), devicePath, baudRate, cancelFlag, progress, SystemClock()) {
}

CSerialLink::CSerialLink(std::unique_ptr<ISerialDevice> device, const std::string& devicePath,
                         int baudRate, const std::atomic<int32_t>* cancelFlag,
                         IProgressWindow* progress, const IClock& clock)
    : m_port(std::move(device)), m_progress(progress), m_cancelFlag(cancelFlag), m_clock(clock) {
    Open(devicePath, baudRate);
}

CSerialLink::~CSerialLink() {
    if (m_port) m_port->Close();
}

void CSerialLink::Open(const std::string& devicePath, int baudRate) {
    m_openFailure = {};
    if (!m_port) {
        m_openFailure = {std::make_error_code(std::errc::no_such_device), devicePath,
                         "no serial device"};
    } else {
        std::string reason;
        const std::error_code error = m_port->Open(devicePath, baudRate, &reason);
        if (error) m_openFailure = {error, devicePath, reason};
    }
    if (m_openFailure.error) {
        m_osError = m_openFailure.error;
        SetStatus(LINK_NOT_OPEN);
    }
}

bool CSerialLink::IsOpen() const { return m_port && m_port->IsOpen(); }

const OpenFailure& CSerialLink::LastOpenFailure() const { return m_openFailure; }

LinkStatus CSerialLink::ReadByte(uint8_t* out) {
    if (!IsOpen()) return LINK_NOT_OPEN;
    uint8_t byte = 0;
    const SerialIo read = m_port->Read(&byte, 1);
    if (read.error) {
        m_osError = read.error;
        return LINK_READ_ERROR;
    }
    if (read.count == 0) return LINK_NO_DATA;
    *out = byte;
    return LINK_OK;
}

LinkStatus CSerialLink::WriteByte(uint8_t value, bool retry) {
    return WriteBlock(std::span<const uint8_t>(&value, 1), retry);
}

LinkStatus CSerialLink::WriteBlock(std::span<const uint8_t> bytes, bool retry) {
    if (!IsOpen()) return LINK_NOT_OPEN;
    int attempts = 0;
    while (!bytes.empty()) {
        const SerialIo written = m_port->Write(bytes.data(), bytes.size(), kWriteTimeoutMs);
        bytes = bytes.subspan(std::min(written.count, bytes.size()));
        if (written.error) {
            m_osError = written.error;
            return LINK_WRITE_ERROR;
        }
        if (written.count > 0) {
            // Bytes moved: what remains gets the retries a fresh byte would get.
            attempts = 0;
            continue;
        }
        const std::error_code pending = m_port->Flush();
        if (pending) {
            m_osError = pending;
            return LINK_NOT_OPEN;
        }
        if (++attempts > kWriteRetryLimit) return LINK_WRITE_ERROR;
        if (!retry) return LINK_NO_DATA;
    }
    return LINK_OK;
}

bool CSerialLink::WaitReadable(int timeoutMs) {
    if (IsOpen()) return m_port->WaitReadable(timeoutMs);
    m_clock.SleepMilliseconds(timeoutMs);
    return false;
}

void CSerialLink::WaitReadableUntil(int64_t deadlineSeconds) {
    // Whole seconds until the deadline (no more than a whole timer, should the clock be set
    // back); the current second may end at any moment, so one of them is not sure to remain.
    // At most one slice is waited: the engine's next step waits again.
    const int64_t secondsLeft =
        std::min(deadlineSeconds - m_clock.NowSeconds(), xmodem::kTimerLimitSeconds + 1);
    if (secondsLeft <= 0) return;  // the timer has run out: the poll that follows decides
    const int timeoutMs = secondsLeft > 1
                              ? static_cast<int>((secondsLeft - 1) * kMillisecondsPerSecond)
                              : kLastSecondWaitMs;
    (void)WaitReadable(std::min(timeoutMs, kWaitSliceMs));
}
