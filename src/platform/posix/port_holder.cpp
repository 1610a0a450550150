#include "platform/posix/port_holder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

constexpr const char* kLockTable = "/proc/locks";

// A line of the lock table: "1: FLOCK  ADVISORY  WRITE 1234 00:05:3 0 EOF"; waiters
// ("1: -> FLOCK ...") hold nothing.
pid_t HolderFromLockTable(const struct stat& device) {
    std::ifstream table(kLockTable);
    char id[32];
    std::snprintf(id, sizeof id, "%02x:%02x:%lu", major(device.st_dev), minor(device.st_dev),
                  static_cast<unsigned long>(device.st_ino));
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string index, kind, mode, access, pid, file;
        fields >> index >> kind >> mode >> access >> pid >> file;
        if (kind == "->") continue;
        if (file == id) return static_cast<pid_t>(std::atoi(pid.c_str()));
    }
    return 0;
}

bool IsNumber(const char* name) {
    if (*name == '\0') return false;
    for (; *name != '\0'; ++name) {
        if (*name < '0' || *name > '9') return false;
    }
    return true;
}

bool ProcessHasOpen(const std::string& pid, const struct stat& device) {
    const std::string fdDir = "/proc/" + pid + "/fd";
    DIR* dir = opendir(fdDir.c_str());
    if (dir == nullptr) return false;
    bool found = false;
    while (const dirent* entry = readdir(dir)) {
        struct stat target {};
        const std::string fd = fdDir + "/" + entry->d_name;
        if (IsNumber(entry->d_name) && stat(fd.c_str(), &target) == 0 &&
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
        if (!IsNumber(entry->d_name)) continue;
        if (ProcessHasOpen(entry->d_name, device)) {
            holder = static_cast<pid_t>(std::atoi(entry->d_name));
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
