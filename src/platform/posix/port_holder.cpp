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

// The kernel tells which slave a master belongs to in the descriptor's "tty-index:" line.
// A kernel too old to say gets the benefit of the doubt: any master counts.
bool IsMasterOf(int processDir, const std::string& fd, unsigned int pts) {
    const int info = openat(processDir, ("fdinfo/" + fd).c_str(), O_RDONLY | O_CLOEXEC);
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
    const int processDir = openat(proc, pid.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (processDir < 0) return false;
    const int fdDir = openat(processDir, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fdDir >= 0 ? fdopendir(fdDir) : nullptr;
    if (dir == nullptr) {
        if (fdDir >= 0) close(fdDir);
        close(processDir);
        return false;
    }
    bool hasDevice = false;
    std::vector<std::string> masters;
    while (const dirent* entry = readdir(dir)) {
        if (!ProcessIdText(entry->d_name).has_value()) continue;  // "." and ".."
        struct stat target {};
        if (fstatat(dirfd(dir), entry->d_name, &target, 0) != 0 || !S_ISCHR(target.st_mode)) {
            continue;
        }
        if (target.st_rdev == device.st_rdev) {
            hasDevice = true;
        } else if (target.st_rdev == makedev(kPtmxMajor, kPtmxMinor)) {
            masters.emplace_back(entry->d_name);
        }
    }
    closedir(dir);
    bool reader = hasDevice;
    const std::optional<unsigned int> pts = PtsIndex(device);
    if (reader && pts) {
        for (const std::string& master : masters) {
            if (IsMasterOf(processDir, master, *pts)) {
                reader = false;
                break;
            }
        }
    }
    close(processDir);
    return reader;
}

// A port made exclusive refuses a second open before any lock is tried; then only the
// open file descriptors tell, and only those of processes we may inspect.
pid_t OpenerFromOpenFiles(const struct stat& device) {
    const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* list = proc >= 0 ? fdopendir(proc) : nullptr;
    if (list == nullptr) {
        if (proc >= 0) close(proc);
        return 0;
    }
    const pid_t self = getpid();
    pid_t opener = 0;
    while (const dirent* entry = readdir(list)) {
        const std::optional<pid_t> pid = ProcessIdText(entry->d_name);
        if (!pid || *pid == self) continue;
        if (OpensDeviceAsAReader(dirfd(list), entry->d_name, device)) {
            opener = *pid;
            break;
        }
    }
    closedir(list);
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
