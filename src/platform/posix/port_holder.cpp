#include "platform/posix/port_holder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/posix/kernel_text.h"

namespace {

constexpr const char* kLockTable = "/proc/locks";
// Pseudo-terminal slaves (/dev/pts/N) have these majors, 256 numbers each.
constexpr unsigned int kFirstPtsMajor = 136;
constexpr unsigned int kLastPtsMajor = 143;
constexpr unsigned int kPtsPerMajor = 256;

// A line of the lock table: "1: FLOCK  ADVISORY  WRITE 1234 00:05:3 0 EOF"; waiters
// ("1: -> FLOCK ...") hold nothing.
pid_t HolderFromLockTable(const struct stat& device) {
    std::ifstream table(kLockTable);
    std::string line;
    while (std::getline(table, line)) {
        const std::optional<LockTableEntry> entry = ParseLockTableLine(line);
        if (entry && entry->deviceMajor == major(device.st_dev) &&
            entry->deviceMinor == minor(device.st_dev) && entry->inode == device.st_ino) {
            return entry->pid;
        }
    }
    return 0;
}

// N of /dev/pts/N, for a pseudo-terminal's slave.
std::optional<unsigned int> PtsIndex(const struct stat& device) {
    const unsigned int deviceMajor = major(device.st_rdev);
    if (deviceMajor < kFirstPtsMajor || deviceMajor > kLastPtsMajor) return std::nullopt;
    return (deviceMajor - kFirstPtsMajor) * kPtsPerMajor + minor(device.st_rdev);
}

// The pseudo-terminal multiplexer (/dev/ptmx, and each devpts instance's ptmx): a
// descriptor of it is a master.
constexpr unsigned int kPtmxMajor = 5;
constexpr unsigned int kPtmxMinor = 2;

// Calls visit with the name of each entry of an open directory, read in large batches (one
// system call for a process's descriptors), until visit returns false.
template <typename Visit>
void ForEachEntry(int directory, Visit visit) {
    alignas(8) char batch[16384];
    for (;;) {
        const ssize_t got = getdents64(directory, batch, sizeof batch);
        if (got <= 0) return;
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(batch + at);
            at += entry->d_reclen;
            if (!visit(static_cast<const char*>(entry->d_name))) return;
        }
    }
}

// The kernel tells which slave a master belongs to in the descriptor's "tty-index:" line.
// A kernel too old to say gets the benefit of the doubt: any master counts.
bool IsMasterOf(int proc, const std::string& pid, const std::string& fd, unsigned int pts) {
    const std::string path = pid + "/fdinfo/" + fd;
    const int info = openat(proc, path.c_str(), O_RDONLY | O_CLOEXEC);
    if (info < 0) return false;
    char text[512] = {};
    const ssize_t length = read(info, text, sizeof text - 1);
    close(info);
    if (length <= 0) return false;
    constexpr std::string_view kIndex = "tty-index:";
    const std::string_view lines(text, static_cast<size_t>(length));
    const size_t at = lines.find(kIndex);
    if (at == std::string_view::npos) return true;
    const std::string_view rest = lines.substr(at + kIndex.size());
    return SysfsNumber(rest.substr(0, rest.find('\n'))) == uint64_t{pts};
}

// Whether the process has the device open, and is not (for a pseudo-terminal's slave) the
// bridge that also holds its master. Only the descriptors' device numbers are looked at;
// a master's owner is asked of the kernel only in a process that has the device open.
bool OpensDeviceAsAReader(int proc, const std::string& pid, const struct stat& device) {
    const int fdDir = openat(proc, (pid + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdDir < 0) return false;
    bool hasDevice = false;
    std::vector<std::string> masters;
    ForEachEntry(fdDir, [&](const char* name) {
        struct stat target {};
        if (name[0] == '.' || fstatat(fdDir, name, &target, 0) != 0 || !S_ISCHR(target.st_mode)) {
            return true;
        }
        if (target.st_rdev == device.st_rdev) {
            hasDevice = true;
        } else if (target.st_rdev == makedev(kPtmxMajor, kPtmxMinor)) {
            masters.emplace_back(name);
        }
        return true;
    });
    close(fdDir);
    const std::optional<unsigned int> pts = PtsIndex(device);
    if (!hasDevice || !pts) return hasDevice;
    for (const std::string& master : masters) {
        if (IsMasterOf(proc, pid, master, *pts)) return false;
    }
    return true;
}

// A port made exclusive refuses a second open before any lock is tried; then only the
// open file descriptors tell, and only those of processes we may inspect.
pid_t OpenerFromOpenFiles(const struct stat& device) {
    const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) return 0;
    const pid_t self = getpid();
    pid_t opener = 0;
    ForEachEntry(proc, [&](const char* name) {
        const std::optional<pid_t> pid = ProcessIdText(name);
        if (pid && *pid != self && OpensDeviceAsAReader(proc, name, device)) opener = *pid;
        return opener == 0;
    });
    close(proc);
    return opener;
}

}  // namespace

pid_t FindPortHolder(const std::string& path) {
    struct stat device {};
    if (stat(path.c_str(), &device) != 0) return 0;
    const pid_t locker = HolderFromLockTable(device);
    if (locker != 0) return locker;
    return S_ISCHR(device.st_mode) ? OpenerFromOpenFiles(device) : 0;
}

pid_t FindOtherPortOpener(const std::string& path) {
    struct stat device {};
    if (stat(path.c_str(), &device) != 0 || !S_ISCHR(device.st_mode)) return 0;
    return OpenerFromOpenFiles(device);
}
