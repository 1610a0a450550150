// The parent's channels are FIFOs in $TMPDIR (else /tmp) named after the process id. A
// channel is used only when it is a FIFO of our own user reached without a symbolic link,
// and opening one never blocks: a FIFO that nobody reads fails with ENXIO. The console is
// what the process inherited, or its controlling terminal when standard output is closed.
#include "platform/std_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/posix/std_error_bound.h"

namespace {

constexpr const char* kDefaultChannelDirectory = "/tmp";
constexpr const char* kControllingTerminal = "/dev/tty";
constexpr const char* kNullDevice = "/dev/null";

struct Channel {
    const char* suffix;
    int access;
    int target;
};

// The order in which they are opened; the first failure ends the walk.
constexpr std::array<Channel, 3> kChannels = {{
    {"cout", O_WRONLY, STDOUT_FILENO},
    {"cin", O_RDONLY, STDIN_FILENO},
    {"cerr", O_WRONLY, STDERR_FILENO},
}};

using StdFdsOpen = std::array<bool, 3>;

std::string ChannelDirectory() {
    const char* dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? dir : kDefaultChannelDirectory;
}

bool IsOwnFifo(const struct stat& info) {
    return S_ISFIFO(info.st_mode) && info.st_uid == geteuid();
}

// Returns the open descriptor, or -1 when the channel is missing or not fit to use.
int OpenChannel(const std::string& path, int access) {
    struct stat before {};
    // Checked before opening too, so no other kind of file is ever opened here.
    if (lstat(path.c_str(), &before) != 0 || !IsOwnFifo(before)) return -1;
    const int fd = open(path.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat after {};
    if (fstat(fd, &after) != 0 || !IsOwnFifo(after) || after.st_ino != before.st_ino ||
        after.st_dev != before.st_dev) {
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);  // the log waits for its reader
    return fd;
}

std::vector<int> OpenParentChannels() {
    const std::string prefix = ChannelDirectory() + "/" + std::to_string(getpid());
    std::vector<int> opened;
    for (const Channel& channel : kChannels) {
        const int fd = OpenChannel(prefix + channel.suffix, channel.access);
        if (fd < 0) break;
        opened.push_back(fd);
    }
    return opened;
}

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

void MoveOnto(int fd, int target) {
    dup2(fd, target);
    close(fd);
}

// A closed standard descriptor would be handed to the next file opened (the serial port,
// say), and log lines would land there; /dev/null holds the place instead.
StdFdsOpen OccupyClosedStdFds() {
    StdFdsOpen openAtStart{};
    for (int fd = 0; fd < 3; ++fd) {
        openAtStart[fd] = IsOpen(fd);
        if (openAtStart[fd]) continue;
        const int placeholder = open(kNullDevice, O_RDWR);
        if (placeholder >= 0 && placeholder != fd) MoveOnto(placeholder, fd);
    }
    return openAtStart;
}

void DiscardStdOutput() {
    const int null = open(kNullDevice, O_WRONLY | O_CLOEXEC);
    if (null >= 0) MoveOnto(null, STDOUT_FILENO);
}

// The streams the process inherited stand for the console, unless standard output was not
// open at all: then the controlling terminal fills the streams that were missing.
bool AttachConsole(const StdFdsOpen& openAtStart) {
    if (openAtStart[STDOUT_FILENO]) return true;
    const int terminal = open(kControllingTerminal, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) return false;
    for (const Channel& channel : kChannels) {
        if (!openAtStart[channel.target]) dup2(terminal, channel.target);
    }
    close(terminal);
    return true;
}

}  // namespace

bool RedirectStdStreams(bool mayUseConsole) {
    // A reader that went away must cost the log its lines, not the process its life.
    std::signal(SIGPIPE, SIG_IGN);
    std::fflush(nullptr);
    BoundStdError();
    const StdFdsOpen openAtStart = OccupyClosedStdFds();
    std::vector<int> opened = OpenParentChannels();
    const bool complete = opened.size() == kChannels.size();
    if (complete || !mayUseConsole) {
        for (size_t i = 0; i < opened.size(); ++i) MoveOnto(opened[i], kChannels[i].target);
        if (opened.empty()) DiscardStdOutput();
        return complete;
    }
    for (int fd : opened) close(fd);
    return AttachConsole(openAtStart);
}
