// Who holds the instance lock, read from the kernel's table of file locks (/proc/locks), whose
// lines name the holder's process and the locked file as device and inode.
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "platform/instance_lock.h"
#include "platform/posix/instance_lock_path.h"
#include "platform/posix/kernel_text.h"

namespace {

constexpr const char* kLockTable = "/proc/locks";

bool SameFile(const LockTableEntry& entry, const struct stat& file) {
    return entry.deviceMajor == major(file.st_dev) && entry.deviceMinor == minor(file.st_dev) &&
           entry.inode == file.st_ino;
}

std::string ProcessName(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

std::string ProcessUser(pid_t pid) {
    struct stat info {};
    if (stat(("/proc/" + std::to_string(pid)).c_str(), &info) != 0) return {};
    const passwd* user = getpwuid(info.st_uid);
    return user != nullptr ? user->pw_name : std::to_string(info.st_uid);
}

std::string Describe(pid_t pid) {
    const std::string text = "process " + std::to_string(pid);
    std::string details = ProcessName(pid);
    const std::string user = ProcessUser(pid);
    if (!user.empty()) details += (details.empty() ? "user " : ", user ") + user;
    return details.empty() ? text : text + " (" + details + ")";
}

}  // namespace

std::string InstanceLockHolders() {
    struct stat file {};
    if (stat(kInstanceLockPath, &file) != 0) return {};
    std::ifstream table(kLockTable);
    std::set<pid_t> holders;
    std::string line;
    while (std::getline(table, line)) {
        const std::optional<LockTableEntry> entry = ParseLockTableLine(line);
        if (!entry || entry->kind != "FLOCK" || entry->pid == getpid() || !SameFile(*entry, file)) {
            continue;
        }
        holders.insert(entry->pid);
    }
    std::string text;
    for (const pid_t pid : holders) text += (text.empty() ? "" : "; ") + Describe(pid);
    return text;
}
