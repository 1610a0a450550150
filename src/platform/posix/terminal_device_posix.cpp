/*
 * Wraps one terminal descriptor for drawing and key input. OpenPath opens and owns a read-write
 * terminal, while ForOutput borrows a descriptor for writing only. EnterRawMode saves the current
 * mode in one process-wide slot and registers an exit hook, so the mode comes back on destruction,
 * through RestoreMode, or when the process exits.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/posix/bounded_write.h"
#include "platform/terminal_device.h"

namespace {

constexpr const char* kControllingTerminal = "/dev/tty";
constexpr int kDefaultColumns = 80;
constexpr int kWriteStallTimeoutMs =
    1000;  // a terminal that takes nothing for this long is skipped
constexpr size_t kReadChunk = 64;

// The mode to give back, also when the process ends through exit() while keys are raw.
struct SavedMode {
    // A descriptor of -1 marks the slot empty, so RestoreSavedMode then does nothing.
    int fd = -1;
    termios mode{};
};
SavedMode g_savedMode;

void RestoreSavedMode() {
    if (g_savedMode.fd >= 0) tcsetattr(g_savedMode.fd, TCSANOW, &g_savedMode.mode);
}

bool TermUnderstandsCursor() {
    const char* term = std::getenv("TERM");
    return term == nullptr || std::strcmp(term, "dumb") != 0;
}

}  // namespace

CTerminalDevice::CTerminalDevice(int fd, bool owned, bool readable)
    : m_fd(fd), m_owned(owned), m_readable(readable) {}

std::unique_ptr<CTerminalDevice> CTerminalDevice::OpenControlling() {
    return OpenPath(kControllingTerminal);
}

std::unique_ptr<CTerminalDevice> CTerminalDevice::OpenPath(const std::string& path) {
    // O_NONBLOCK lets ReadAvailable stop once no byte is waiting instead of blocking, and O_NOCTTY
    // keeps this open from making the device the controlling terminal.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return nullptr;
    if (!isatty(fd)) {
        close(fd);
        return nullptr;
    }
    return std::unique_ptr<CTerminalDevice>(new CTerminalDevice(fd, true, true));
}

std::unique_ptr<CTerminalDevice> CTerminalDevice::ForOutput(int fd) {
    return std::unique_ptr<CTerminalDevice>(new CTerminalDevice(fd, false, false));
}

CTerminalDevice::~CTerminalDevice() {
    RestoreMode();
    if (m_owned) close(m_fd);
}

bool CTerminalDevice::DrawsInPlace() const { return isatty(m_fd) && TermUnderstandsCursor(); }

int CTerminalDevice::Columns() const {
    winsize size{};
    // The ioctl fails on anything that is not a terminal, and a reported width of 0 is treated as
    // unknown; both cases give 80 columns.
    if (ioctl(m_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return kDefaultColumns;
}

void CTerminalDevice::Write(std::string_view text) {
    // What a person sees is not worth holding the run over: after one wait that ran out, text
    // goes only where there is room at once, until the reader takes some again.
    m_stalled = !WriteWithin(m_fd, text, m_stalled ? 0 : kWriteStallTimeoutMs);
}

bool CTerminalDevice::EnterRawMode() {
    // Output-only devices never go raw, and a second call while raw keeps the first saved mode and
    // just returns true.
    if (!m_readable || m_raw) return m_raw;
    termios mode{};
    if (tcgetattr(m_fd, &mode) != 0) return false;
    g_savedMode = {m_fd, mode};
    // As a static initialiser, the exit hook is registered once per process, however many devices
    // go raw.
    static const bool registered = (std::atexit(RestoreSavedMode) == 0);
    (void)registered;
    // Turns off line editing, echo, signal keys and extended input, stops XON/XOFF, and passes
    // carriage return and newline through unchanged; VMIN 1 with VTIME 0 delivers each byte as it
    // comes.
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    mode.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    m_raw = tcsetattr(m_fd, TCSANOW, &mode) == 0;
    return m_raw;
}

void CTerminalDevice::RestoreMode() {
    if (!m_raw) return;
    RestoreSavedMode();
    // Emptying the slot keeps the exit hook from applying this mode again after the device is
    // gone.
    g_savedMode.fd = -1;
    m_raw = false;
}

int CTerminalDevice::InputFd() const { return m_readable ? m_fd : -1; }

std::string CTerminalDevice::ReadAvailable() {
    std::string bytes;
    if (!m_readable) return bytes;
    char chunk[kReadChunk];
    for (;;) {
        // Keeps reading until read returns 0 or fails. EAGAIN on the nonblocking descriptor ends
        // the loop with what was gathered, while EINTR retries.
        const ssize_t got = read(m_fd, chunk, sizeof chunk);
        if (got > 0) {
            bytes.append(chunk, static_cast<size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            return bytes;
        }
    }
}
