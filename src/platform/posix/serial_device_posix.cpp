#include "platform/posix/serial_device_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/baud_rate_refusal.h"
#include "platform/permission_advice.h"
#include "platform/posix/port_holder.h"
#include "platform/posix/process_description.h"
#include "platform/posix/termios_speed.h"

namespace {

constexpr int kFlushLimitMs = 1000;    // a port whose output never drains must not hang us
constexpr int kFlushCheckEveryMs = 5;  // how often the output queue is looked at meanwhile

// holder: the process already known to hold the port, 0 to look it up.
std::string FailureReason(int error, const std::string& path, int baudRate, pid_t holder) {
    switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return "device missing";
        case EACCES:
        case EPERM:
            return DevicePermissionHint(path);
        case EBUSY:
            if (holder == 0) holder = FindPortHolder(path);
            if (holder == 0) return "port busy";
            return "port busy, held by " + DescribeProcess(holder);
        case EINVAL:
            return BaudRateRefusal(baudRate);
        case ENOTTY:
            return "not a serial port";
        default:
            return std::strerror(error);
    }
}

// Raw bytes, 8N1, no flow control, reads that return at once; CLOCAL so that a missing
// carrier neither blocks nor hangs up the line.
int ApplyLineSettings(int fd, int baudRate) {
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) return errno;
    speed_t speed = 0;
    if (!TermiosSpeed(baudRate, &speed)) return EINVAL;
    settings.c_iflag &=
        ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    settings.c_oflag &= ~OPOST;
    settings.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    settings.c_cflag |= CS8 | CREAD | CLOCAL;
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (cfsetispeed(&settings, speed) != 0 || cfsetospeed(&settings, speed) != 0) return EINVAL;
    if (tcsetattr(fd, TCSANOW, &settings) != 0) return errno;
    // tcsetattr succeeds when any part applies; a driver that kept another speed refused ours.
    termios applied{};
    if (tcgetattr(fd, &applied) != 0) return errno;
    return cfgetospeed(&applied) == speed ? 0 : EINVAL;
}

void SetModemLines(int fd, bool raise) {
    int lines = TIOCM_DTR | TIOCM_RTS;
    // Pseudo-terminals and some adapters have no modem lines; that is no reason to fail.
    (void)ioctl(fd, raise ? TIOCMBIS : TIOCMBIC, &lines);
}

std::error_code SystemError(int number) { return {number, std::system_category()}; }

int64_t SteadyMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::unique_ptr<ISerialDevice> CreateSerialDevice() {
    return std::make_unique<CPosixSerialDevice>();
}

CPosixSerialDevice::~CPosixSerialDevice() { Close(); }

std::error_code CPosixSerialDevice::Open(const std::string& path, int baudRate,
                                         std::string* reason) {
    Close();
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    int error = fd < 0 ? errno : 0;
    // The advisory lock is how serial tools tell each other a port is taken; the exclusive
    // flag keeps out programs that do not look at locks.
    if (error == 0 && flock(fd, LOCK_EX | LOCK_NB) != 0)
        error = errno == EWOULDBLOCK ? EBUSY : errno;
    // The exclusive flag only stops later opens; a reader already there would stay, so it
    // is looked for before the line or its exclusive flag is touched.
    pid_t opener = 0;
    if (error == 0 && isatty(fd) != 0) opener = FindOtherPortOpener(path);
    if (opener != 0) error = EBUSY;
    if (error == 0) error = ApplyLineSettings(fd, baudRate);
    if (error == 0 && ioctl(fd, TIOCEXCL) != 0) error = errno;
    if (error != 0) {
        if (fd >= 0) close(fd);
        if (reason != nullptr) *reason = FailureReason(error, path, baudRate, opener);
        return SystemError(error);
    }
    SetModemLines(fd, true);
    m_fd = fd;
    m_hungUp = false;
    return {};
}

void CPosixSerialDevice::Close() {
    if (m_fd < 0) return;
    SetModemLines(m_fd, false);
    (void)ioctl(m_fd, TIOCNXCL);
    close(m_fd);
    m_fd = -1;
}

SerialIo CPosixSerialDevice::Read(uint8_t* data, size_t size) {
    if (m_fd < 0) return {0, SystemError(EBADF)};
    const ssize_t count = read(m_fd, data, size);
    if (count > 0) return {static_cast<size_t>(count), {}};
    // With reads that never wait, a terminal answers 0 both for "nothing yet" and for a
    // line that has hung up; only poll tells them apart.
    if (count == 0) return {0, m_hungUp ? SystemError(EIO) : std::error_code()};
    if (errno == EAGAIN || errno == EINTR) return {};
    return {0, SystemError(errno)};
}

SerialIo CPosixSerialDevice::Write(const uint8_t* data, size_t size, int timeoutMs) {
    if (m_fd < 0) return {0, SystemError(EBADF)};
    const int64_t deadline = SteadyMilliseconds() + timeoutMs;
    size_t done = 0;
    while (done < size) {
        const ssize_t count = write(m_fd, data + done, size - done);
        if (count > 0) {
            done += static_cast<size_t>(count);
            continue;
        }
        if (count < 0 && errno != EAGAIN && errno != EINTR) return {done, SystemError(errno)};
        const int64_t left = deadline - SteadyMilliseconds();
        if (left <= 0) break;
        pollfd room{m_fd, POLLOUT, 0};
        (void)poll(&room, 1, static_cast<int>(left));
    }
    return {done, {}};
}

std::error_code CPosixSerialDevice::Flush() {
    if (m_fd < 0) return SystemError(EBADF);
    const int64_t deadline = SteadyMilliseconds() + kFlushLimitMs;
    for (;;) {
        int queued = 0;
        if (ioctl(m_fd, TIOCOUTQ, &queued) != 0) return SystemError(errno);
        if (queued == 0 || SteadyMilliseconds() >= deadline) return {};
        (void)poll(nullptr, 0, kFlushCheckEveryMs);
    }
}

bool CPosixSerialDevice::WaitReadable(int timeoutMs) {
    if (m_fd < 0) return false;
    pollfd input{m_fd, POLLIN, 0};
    const int ready = poll(&input, 1, timeoutMs);
    if (ready <= 0) return false;
    if ((input.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0) return true;
    // A hung-up line is "ready" at once for ever: sleep the time out rather than let the
    // caller spin, and let its reads report the failure.
    m_hungUp = true;
    (void)poll(nullptr, 0, timeoutMs);
    return false;
}
