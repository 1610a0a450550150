#include "fd_serial_device.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace {

constexpr uint8_t kCan = 0x18;
constexpr int kNotConnectedPollMs = 10;  // a far end nobody opened yet reports a hang-up at once
constexpr size_t kReadChunk = 4096;
// A slow line hands the host's bytes over a burst at a time, not one wake-up per byte: a
// byte comes at most this many byte times late, and the last of what the host sent is on time.
constexpr size_t kBurstBytes = 16;

std::error_code SystemError(int number) { return {number, std::system_category()}; }

int MillisecondsUntil(SimClock::time_point when) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(when - SimClock::now()).count();
    return static_cast<int>(std::max<int64_t>(left, 0));
}

}  // namespace

CFdSerialDevice::CFdSerialDevice(int fd, double byteRate)
    : m_fd(fd), m_inbound(byteRate), m_outbound(byteRate) {}

CFdSerialDevice::~CFdSerialDevice() { Close(); }

std::error_code CFdSerialDevice::Open(const std::string&, int, std::string* reason) {
    if (m_fd >= 0) return {};
    if (reason) *reason = "the simulated line is closed";
    return SystemError(EBADF);
}

void CFdSerialDevice::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

bool CFdSerialDevice::IsOpen() const { return m_fd >= 0; }

void CFdSerialDevice::ExpectAnswer() { m_answerMark = SimClock::now(); }

void CFdSerialDevice::NoteHangUp() {
    if (m_connected) m_hungUp = true;
}

void CFdSerialDevice::Pump() {
    if (m_fd < 0 || m_hungUp) return;
    uint8_t buffer[kReadChunk];
    for (;;) {
        ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        if (n <= 0) {  // EIO on a pseudo-terminal whose far end closed, 0 on other ports
            NoteHangUp();
            return;
        }
        auto now = SimClock::now();
        if (m_answerMark) {
            m_answerTimesUs.push_back(
                std::chrono::duration_cast<std::chrono::microseconds>(now - *m_answerMark).count());
            m_answerMark.reset();
        }
        for (ssize_t i = 0; i < n; ++i) {
            m_pending.push_back({buffer[i], m_inbound.NextArrival(now)});
        }
    }
}

SerialIo CFdSerialDevice::Read(uint8_t* data, size_t size) {
    if (m_fd < 0) return {0, SystemError(EBADF)};
    // Bytes already due need no look at the line; a quiet line is looked at every time.
    if (m_pending.empty() || m_pending.front().due > SimClock::now()) Pump();
    // A host that hung up sends nothing more; CAN bytes end any receive at once instead of
    // letting it wait out ten time-outs. Callers look at HungUp() to tell the two apart.
    if (m_pending.empty() && m_hungUp) {
        std::fill(data, data + size, kCan);
        return {size, {}};
    }
    size_t count = 0;
    auto now = SimClock::now();
    while (count < size && !m_pending.empty() && m_pending.front().due <= now) {
        uint8_t value = m_pending.front().value;
        m_pending.pop_front();
        if (m_corruptCountdown > 0 && --m_corruptCountdown == 0) value ^= 0x01;
        data[count++] = value;
    }
    m_bytesFromHost += count;
    return {count, {}};
}

bool CFdSerialDevice::WaitReadable(int timeoutMs) {
    if (m_fd < 0) return false;
    auto deadline = SimClock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (!m_pending.empty() && m_pending.front().due <= SimClock::now()) return true;
        Pump();
        if (m_hungUp) return true;
        if (!m_pending.empty()) {
            const auto burstEnd = m_pending[std::min(m_pending.size(), kBurstBytes) - 1].due;
            std::this_thread::sleep_until(std::min(burstEnd, deadline));
            return m_pending.front().due <= SimClock::now();
        }
        int left = MillisecondsUntil(deadline);
        pollfd p{m_fd, POLLIN, 0};
        int ready = ::poll(&p, 1, left);
        if (ready < 0 && errno != EINTR) return false;
        if (ready > 0 && (p.revents & POLLIN) == 0) {
            // Only a hang-up is pending: before the host connected, wait a little instead.
            NoteHangUp();
            if (m_hungUp) return true;
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::min(left, kNotConnectedPollMs)));
        }
        if (SimClock::now() >= deadline && m_pending.empty()) {
            Pump();
            return !m_pending.empty() && m_pending.front().due <= SimClock::now();
        }
    }
}

SerialIo CFdSerialDevice::WriteNow(const uint8_t* data, size_t size, int timeoutMs) {
    size_t done = 0;
    auto deadline = SimClock::now() + std::chrono::milliseconds(timeoutMs);
    while (done < size) {
        ssize_t n = ::write(m_fd, data + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return {done, SystemError(errno)};
        int left = MillisecondsUntil(deadline);
        if (left == 0) break;
        pollfd p{m_fd, POLLOUT, 0};
        ::poll(&p, 1, left);
    }
    return {done, {}};
}

SerialIo CFdSerialDevice::Write(const uint8_t* data, size_t size, int timeoutMs) {
    if (m_fd < 0) return {0, SystemError(EBADF)};
    if (m_outbound.Unlimited()) {
        SerialIo written = WriteNow(data, size, timeoutMs);
        m_bytesToHost += written.count;
        return written;
    }
    // Each byte reaches the host when the line has carried it.
    auto ready = SimClock::now();
    std::vector<SimClock::time_point> due(size);
    for (auto& d : due) d = m_outbound.NextArrival(ready);
    size_t done = 0;
    while (done < size) {
        std::this_thread::sleep_until(due[done]);
        auto now = SimClock::now();
        size_t end = done;
        while (end < size && due[end] <= now) ++end;
        size_t wanted = end - done;
        SerialIo written = WriteNow(data + done, wanted, timeoutMs);
        done += written.count;
        m_bytesToHost += written.count;
        if (written.error) return {done, written.error};
        if (written.count < wanted) break;  // the host stopped reading
    }
    return {done, {}};
}
