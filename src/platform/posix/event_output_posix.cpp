// The event stream on a descriptor of its own, above the standard ones and closed on exec, so
// that neither the log's redirections nor a child can take it over.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "platform/event_output.h"
#include "platform/posix/bounded_write.h"

namespace {

constexpr int kStallTimeoutMs = 1000;  // as the log's
constexpr int kFirstOwnFd = 3;
constexpr const char* kFdPrefix = "fd:";
constexpr mode_t kFileMode = 0644;

class CFdEventOutput : public IEventOutput {
  public:
    explicit CFdEventOutput(int fd) : m_fd(fd) {}
    ~CFdEventOutput() override { close(m_fd); }
    CFdEventOutput(const CFdEventOutput&) = delete;
    CFdEventOutput& operator=(const CFdEventOutput&) = delete;

    bool Write(std::string_view line) override {
        // A line up to PIPE_BUF goes into a pipe whole once poll reports room.
        const bool written = WriteWithin(m_fd, line, m_stalled ? 0 : kStallTimeoutMs, PIPE_BUF);
        if (!written) m_stalled = true;
        return written;
    }

  private:
    int m_fd;
    bool m_stalled = false;
};

EventOutputOpening Opened(int fd) { return {std::make_unique<CFdEventOutput>(fd), ""}; }

EventOutputOpening Refused(std::string why) { return {nullptr, std::move(why)}; }

EventOutputOpening OpenDescriptor(int fd, const std::string& name) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return Refused(name + " is not open");
    if ((flags & O_ACCMODE) == O_RDONLY) return Refused(name + " is open for reading only");
    const int own = fcntl(fd, F_DUPFD_CLOEXEC, kFirstOwnFd);
    if (own < 0) return Refused(name + ": " + std::strerror(errno));
    if (fd >= kFirstOwnFd) close(fd);  // the copy above is the one used
    return Opened(own);
}

EventOutputOpening OpenNumberedDescriptor(const std::string& number) {
    int fd = -1;
    const char* end = number.data() + number.size();
    const auto [stop, error] = std::from_chars(number.data(), end, fd);
    if (number.empty() || error != std::errc() || stop != end || fd < 0) {
        return Refused("fd: needs a descriptor number, as in fd:3");
    }
    return OpenDescriptor(fd, "descriptor " + number);
}

std::string WhyFileFails(int error) {
    switch (error) {
        case EISDIR:
            return "it is a folder";
        case ELOOP:
            return "it is a symbolic link, which is not followed";
        case ENOENT:
            return "its folder does not exist";
        case ENXIO:
            return "it is a FIFO that nobody reads";
        default:
            return std::strerror(error);
    }
}

// The pseudo-terminals' majors, which have no entry in sysfs.
constexpr unsigned kFirstPtyMajor = 136;
constexpr unsigned kLastPtyMajor = 143;

// A serial port or another terminal, told without opening it: opening a serial port raises
// its control lines, and JSON written there goes down the device's line.
bool IsTerminalDevice(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    const unsigned major = ::major(st.st_rdev);
    if (major >= kFirstPtyMajor && major <= kLastPtyMajor) return true;
    std::error_code error;
    const std::filesystem::path subsystem =
        std::filesystem::read_symlink("/sys/dev/char/" + std::to_string(major) + ":" +
                                          std::to_string(::minor(st.st_rdev)) + "/subsystem",
                                      error);
    return !error && subsystem.filename() == "tty";
}

EventOutputOpening OpenFile(const std::string& path) {
    if (IsTerminalDevice(path)) return Refused("it is a terminal device (a serial port?)");
    // Appended to, so that several runs can share one file (each line one write); not
    // blocking on a FIFO without a reader, the writes wait for room themselves.
    const int fd = open(
        path.c_str(),
        O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, kFileMode);
    if (fd < 0) return Refused(WhyFileFails(errno));
    if (fd >= kFirstOwnFd) return Opened(fd);
    const int own = fcntl(fd, F_DUPFD_CLOEXEC, kFirstOwnFd);
    close(fd);
    if (own < 0) return Refused(std::strerror(errno));
    return Opened(own);
}

}  // namespace

EventOutputOpening OpenEventOutput(const std::string& value) {
    if (value.empty()) return Refused("write --events=PATH, --events=fd:N or --events=-");
    if (value == "-") return OpenDescriptor(STDOUT_FILENO, "standard output");
    if (value.starts_with(kFdPrefix)) {
        return OpenNumberedDescriptor(value.substr(std::string(kFdPrefix).size()));
    }
    return OpenFile(value);
}
