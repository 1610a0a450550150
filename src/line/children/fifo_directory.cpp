/*
 * Makes a private mkdtemp folder for per-child FIFOs and forks a sweeper that removes it after the
 * launcher ends. The sweeper holds the reading end of a lifeline pipe whose writing end the
 * CFifoDirectory keeps. When that end closes, through the destructor or the launcher's death, read
 * returns zero and the sweeper empties and removes the folder. MakeChannels makes three FIFOs
 * named by pid plus "cout", "cin" and "cerr", and RemoveChannels unlinks them.
 */
#include "line/children/fifo_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "line/system/error_reason.h"

namespace {

constexpr const char* kDefaultTempFolder = "/tmp";
constexpr const char* kFolderPattern = "/orvaneflash-line.XXXXXX";

std::string TempFolder() {
    const char* dir = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return dir != nullptr && *dir != '\0' ? dir : kDefaultTempFolder;
}

// Entries are unlinked without recursing into them, then the folder is removed; every error is
// ignored.
void RemoveFolder(const std::string& path) {
    if (DIR* dir = opendir(path.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") unlink((path + "/" + name).c_str());
        }
        closedir(dir);
    }
    rmdir(path.c_str());
}

// The sweeper: a process of its own group that no Ctrl-C reaches, holding nothing of the
// launcher's but the lifeline's reading end.
[[noreturn]] void Sweep(const std::string& path, int lifeline) {
    // Ignored so that a signal meant for the launcher cannot end the sweeper before the folder is
    // removed.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::signal(signal, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    setpgid(0, 0);
    const int null = open("/dev/null", O_RDWR);
    // The standard streams point at /dev/null, so the sweeper holds no terminal or launcher file
    // on them.
    for (int fd = 0; fd < 3; ++fd) dup2(null, fd);
    // The lifeline moves to the lowest free number at or above 3, and every other descriptor from
    // 3 up is closed. The inherited writing end is among them; without that, the sweeper would
    // hold its own lifeline open and never wake.
    const int kept = fcntl(lifeline, F_DUPFD, 3);
    if (kept > 3) close_range(3, kept - 1, 0);
    close_range(kept + 1, ~0U, 0);
    char byte = 0;
    for (;;) {
        const ssize_t n = read(kept, &byte, 1);
        // EINTR retries, a stray byte is ignored, and zero means every writing end has closed.
        if (n == 0 || (n < 0 && errno != EINTR)) break;
    }
    RemoveFolder(path);
    _exit(0);
}

}  // namespace

std::unique_ptr<CFifoDirectory> CFifoDirectory::Create(std::string* error) {
    std::string pattern = TempFolder() + kFolderPattern;
    // mkdtemp overwrites the XXXXXX in place, so it needs a writable buffer.
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    if (mkdtemp(text.data()) == nullptr) {
        *error = "cannot make a folder for the log channels in " + TempFolder() + ": " +
                 ErrorReason(errno);
        return nullptr;
    }
    const std::string path(text.data());
    int lifeline[2];
    if (pipe2(lifeline, O_CLOEXEC) != 0) {
        *error = std::string("cannot make a pipe: ") + ErrorReason(errno);
        rmdir(path.c_str());
        return nullptr;
    }
    const pid_t sweeper = fork();
    if (sweeper == 0) Sweep(path, lifeline[0]);
    // The parent drops its reading end, leaving the sweeper's as the only reader.
    close(lifeline[0]);
    if (sweeper < 0) {
        *error = std::string("cannot start a process: ") + ErrorReason(errno);
        close(lifeline[1]);
        rmdir(path.c_str());
        return nullptr;
    }
    return std::unique_ptr<CFifoDirectory>(new CFifoDirectory(path, sweeper, lifeline[1]));
}

CFifoDirectory::CFifoDirectory(std::string path, pid_t sweeper, int lifeline)
    : m_path(std::move(path)), m_sweeper(sweeper), m_lifeline(lifeline) {}

CFifoDirectory::~CFifoDirectory() {
    // Removed here as well, so the folder is gone before the destructor returns; closing the
    // lifeline then wakes the sweeper.
    RemoveFolder(m_path);
    close(m_lifeline);
    while (waitpid(m_sweeper, nullptr, 0) < 0 && errno == EINTR) {
    }
}

std::string CFifoDirectory::MakeChannels(pid_t pid, LogChannels* channels) const {
    const std::string base = m_path + "/" + std::to_string(pid);
    *channels = {base + "cout", base + "cin", base + "cerr"};
    for (const std::string* fifo : {&channels->out, &channels->in, &channels->err}) {
        if (mkfifo(fifo->c_str(), 0600) != 0) {
            const std::string reason = ErrorReason(errno);
            // All three names are unlinked, including any not yet made, whose unlink only fails.
            RemoveChannels(*channels);
            return "cannot make the log channel " + *fifo + ": " + reason;
        }
    }
    return "";
}

void CFifoDirectory::RemoveChannels(const LogChannels& channels) {
    for (const std::string* fifo : {&channels.out, &channels.in, &channels.err}) {
        if (!fifo->empty()) unlink(fifo->c_str());
    }
}
