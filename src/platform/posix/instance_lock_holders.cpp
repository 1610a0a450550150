// Who holds the instance lock, read from the kernel's table of file locks (/proc/locks), whose
// lines name the holder's process and the locked file as device and inode.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "platform/instance_lock.h"
#include "platform/posix/instance_lock_path.h"
#include "platform/posix/kernel_text.h"
#include "platform/posix/process_description.h"

namespace {

constexpr const char* kLockTable = "/proc/locks";

bool SameFile(const LockTableEntry& entry, const struct stat& file) {
    return entry.deviceMajor == major(file.st_dev) && entry.deviceMinor == minor(file.st_dev) &&
           entry.inode == file.st_ino;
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
    for (const pid_t pid : holders) text += (text.empty() ? "" : "; ") + DescribeProcess(pid);
    return text;
}
