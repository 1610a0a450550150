#include "link/serial_link.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/serial_device.h"
#include "platform/settings_file.h"

namespace {

constexpr int kDefaultBaudRate = 38400;
constexpr size_t kSettingsBufferSize = 1024;
constexpr int kWriteTimeoutMs = 1000;       // one write's limit, as the port's write time-out
constexpr int kWriteRetryLimit = 100;       // writes that moved nothing, after the first one
constexpr int64_t kTimerLimitSeconds = 10;  // the timer runs out once more than this has passed
constexpr int kMillisecondsPerSecond = 1000;
// In the timer's last whole second the moment it runs out is unknown to a whole-second
// clock, so waits there are this short.
constexpr int kLastSecondWaitMs = 10;
// A device that never ends its line cannot grow it for ever.
constexpr size_t kMaxLineLength = 4096;

// atoi's reading of the setting: leading blanks, a sign, decimal digits; 0 when none.
int ParseBaudRate(const std::string& text) {
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT32_MAX || value < INT32_MIN) return 0;
    return static_cast<int>(value);
}

}  // namespace

CSerialLink::CSerialLink(const std::string& portName, const std::atomic<int32_t>* cancelFlag,
                         IProgressWindow* progress, const CSettingsFile& settings)
    : m_port(CreateSerialDevice()),
      m_progress(progress),
      m_cancelFlag(cancelFlag),
      m_clock(SystemClock()) {
    const std::string baudText =
        settings.GetString("BaudRate", std::to_string(kDefaultBaudRate), kSettingsBufferSize);
    Open(ResolvePortPath(portName, settings), ParseBaudRate(baudText));
}

CSerialLink::CSerialLink(std::unique_ptr<ISerialDevice> device, const std::string& path,
                         int baudRate, const std::atomic<int32_t>* cancelFlag,
                         IProgressWindow* progress, const IClock& clock)
    : m_port(std::move(device)), m_progress(progress), m_cancelFlag(cancelFlag), m_clock(clock) {
    Open(path, baudRate);
}

CSerialLink::~CSerialLink() {
    if (m_port) m_port->Close();
}

void CSerialLink::Open(const std::string& path, int baudRate) {
    m_openFailure = {};
    if (!m_port) {
        m_status = ENODEV;
        m_openFailure = {ENODEV, path, "no serial device"};
        return;
    }
    std::string reason;
    const int error = m_port->Open(path, baudRate, &reason);
    if (error != 0) {
        m_status = error;
        m_openFailure = {error, path, reason};
    }
}

bool CSerialLink::IsOpen() const { return m_port && m_port->IsOpen(); }

const OpenFailure& CSerialLink::LastOpenFailure() const { return m_openFailure; }

int32_t CSerialLink::ReadByte(uint8_t* out) {
    if (!IsOpen()) return LINK_NOT_OPEN;
    uint8_t byte = 0;
    const long count = m_port->Read(&byte, 1);
    if (count < 0) {
        m_status = static_cast<int32_t>(-count);
        return LINK_READ_ERROR;
    }
    if (count == 0) return LINK_NO_DATA;
    *out = byte;
    return LINK_OK;
}

int32_t CSerialLink::WriteByte(uint8_t value, int32_t wait) {
    return WriteBlock(&value, 1, wait != 0);
}

int32_t CSerialLink::WriteBlock(const uint8_t* data, size_t size, bool retry) {
    if (!IsOpen()) return LINK_NOT_OPEN;
    int attempts = 0;
    while (size > 0) {
        const long count = m_port->Write(data, size, kWriteTimeoutMs);
        if (count < 0) {
            m_status = static_cast<int32_t>(-count);
            return LINK_WRITE_ERROR;
        }
        if (count > 0) {
            // Bytes moved: what remains gets the retries a fresh byte would get.
            data += count;
            size -= static_cast<size_t>(count);
            attempts = 0;
            continue;
        }
        const int pending = m_port->Flush();
        if (pending != 0) {
            m_status = pending;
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

void CSerialLink::StartTimer() { m_timerStart = m_clock.NowSeconds(); }

bool CSerialLink::TimerExpired() {
    return m_clock.NowSeconds() - m_timerStart > kTimerLimitSeconds;
}

void CSerialLink::WaitReadableWithinTimer() {
    // Whole seconds until TimerExpired turns true (no more than a whole timer, should the
    // clock be set back); the current second may end at any moment, so one of them is not
    // sure to remain.
    const int64_t secondsLeft = std::min(
        m_timerStart + kTimerLimitSeconds + 1 - m_clock.NowSeconds(), kTimerLimitSeconds + 1);
    const int timeoutMs = secondsLeft > 1
                              ? static_cast<int>((secondsLeft - 1) * kMillisecondsPerSecond)
                              : kLastSecondWaitMs;
    (void)WaitReadable(timeoutMs);
}

bool CSerialLink::ReadByteWithinTimer(uint8_t* out) {
    for (;;) {
        if (ReadByte(out) == LINK_OK) return true;
        if (TimerExpired()) return false;
        WaitReadableWithinTimer();
    }
}

std::string CSerialLink::ReadLine() {
    std::string line;
    StartTimer();
    while (line.size() < kMaxLineLength) {
        uint8_t byte = 0;
        const int32_t result = ReadByte(&byte);
        if (result == LINK_OK) {
            line += static_cast<char>(byte);
            if (byte == '\r') break;
            StartTimer();
            continue;
        }
        // A dead port or a device that has stopped talking ends the line as it stands.
        if (result != LINK_NO_DATA || TimerExpired()) break;
        WaitReadableWithinTimer();
    }
    DebugOutput("Resulting String:" + line);
    return line;
}
