#include "platform/posix/port_holder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>

#include "platform/posix/kernel_text.h"

namespace {

constexpr const char* kLockTable = "/proc/locks";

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

bool ProcessHasOpen(pid_t pid, const struct stat& device) {
    const std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = opendir(fdDir.c_str());
    if (dir == nullptr) return false;
    bool found = false;
    while (const dirent* entry = readdir(dir)) {
        struct stat target {};
        const std::string fd = fdDir + "/" + entry->d_name;
        if (ProcessIdText(entry->d_name).has_value() && stat(fd.c_str(), &target) == 0 &&
            target.st_rdev == device.st_rdev && S_ISCHR(target.st_mode)) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

// A port made exclusive refuses a second open before any lock is tried; then only the
// open file descriptors tell, and only those of processes we may inspect.
pid_t HolderFromOpenFiles(const struct stat& device) {
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return 0;
    pid_t holder = 0;
    while (const dirent* entry = readdir(proc)) {
        const std::optional<pid_t> pid = ProcessIdText(entry->d_name);
        if (pid && ProcessHasOpen(*pid, device)) {
            holder = *pid;
            break;
        }
    }
    closedir(proc);
    return holder;
}

}  // namespace

pid_t FindPortHolder(const std::string& path) {
    struct stat device {};
    if (stat(path.c_str(), &device) != 0) return 0;
    const pid_t locker = HolderFromLockTable(device);
    if (locker != 0) return locker;
    return S_ISCHR(device.st_mode) ? HolderFromOpenFiles(device) : 0;
}
