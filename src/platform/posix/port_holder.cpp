#include "platform/posix/port_holder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <optional>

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

// The kernel tells which slave a master belongs to in the descriptor's "tty-index:" line.
// A kernel too old to say gets the benefit of the doubt: any master counts.
bool IsMasterOf(const std::string& fdInfoPath, const std::string& fdPath, unsigned int pts) {
    std::ifstream info(fdInfoPath);
    std::string line;
    while (std::getline(info, line)) {
        constexpr std::string_view kIndex = "tty-index:";
        if (line.starts_with(kIndex)) {
            return SysfsNumber(std::string_view(line).substr(kIndex.size())) == uint64_t{pts};
        }
    }
    char target[64] = {};
    const ssize_t length = readlink(fdPath.c_str(), target, sizeof target - 1);
    return length > 0 && std::string_view(target, static_cast<size_t>(length)).ends_with("ptmx");
}

struct OpenDevice {
    bool hasDevice = false;
    bool hasMaster = false;  // of the same pseudo-terminal
};

OpenDevice LookAtDescriptors(pid_t pid, const struct stat& device) {
    const std::string processDir = "/proc/" + std::to_string(pid);
    const std::optional<unsigned int> pts = PtsIndex(device);
    OpenDevice seen;
    DIR* dir = opendir((processDir + "/fd").c_str());
    if (dir == nullptr) return seen;
    while (const dirent* entry = readdir(dir)) {
        if (!ProcessIdText(entry->d_name).has_value()) continue;  // "." and ".."
        struct stat target {};
        const std::string fd = processDir + "/fd/" + entry->d_name;
        if (stat(fd.c_str(), &target) != 0 || !S_ISCHR(target.st_mode)) continue;
        if (target.st_rdev == device.st_rdev) {
            seen.hasDevice = true;
        } else if (pts && IsMasterOf(processDir + "/fdinfo/" + entry->d_name, fd, *pts)) {
            seen.hasMaster = true;
        }
        if (seen.hasDevice && (seen.hasMaster || !pts)) break;
    }
    closedir(dir);
    return seen;
}

// A port made exclusive refuses a second open before any lock is tried; then only the
// open file descriptors tell, and only those of processes we may inspect.
pid_t OpenerFromOpenFiles(const struct stat& device) {
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return 0;
    const pid_t self = getpid();
    pid_t opener = 0;
    while (const dirent* entry = readdir(proc)) {
        const std::optional<pid_t> pid = ProcessIdText(entry->d_name);
        if (!pid || *pid == self) continue;
        const OpenDevice seen = LookAtDescriptors(*pid, device);
        if (seen.hasDevice && !seen.hasMaster) {
            opener = *pid;
            break;
        }
    }
    closedir(proc);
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
