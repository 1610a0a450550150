// Who holds the instance lock, read from the kernel's table of file locks (/proc/locks), whose
// lines name the holder's process and the locked file as device and inode.
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/instance_lock.h"
#include "platform/posix/instance_lock_path.h"

namespace {

constexpr const char* kLockTable = "/proc/locks";

// "08:01:1234": device major and minor in hexadecimal, then the inode.
bool SameFile(const std::string& field, const struct stat& file) {
    unsigned int majorNumber = 0;
    unsigned int minorNumber = 0;
    unsigned long long inode = 0;
    if (std::sscanf(field.c_str(), "%x:%x:%llu", &majorNumber, &minorNumber, &inode) != 3) {
        return false;
    }
    return majorNumber == major(file.st_dev) && minorNumber == minor(file.st_dev) &&
           inode == file.st_ino;
}

std::string ProcessName(long pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

std::string ProcessUser(long pid) {
    struct stat info {};
    if (stat(("/proc/" + std::to_string(pid)).c_str(), &info) != 0) return {};
    const passwd* user = getpwuid(info.st_uid);
    return user != nullptr ? user->pw_name : std::to_string(info.st_uid);
}

std::string Describe(long pid) {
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
    std::set<long> holders;
    std::string line;
    while (std::getline(table, line)) {
        // "1: FLOCK  ADVISORY  READ 1234 08:01:5678 0 EOF"; waiters carry "->" and hold nothing.
        std::istringstream fields(line);
        std::string number, kind, mode, access, device;
        long pid = 0;
        if (!(fields >> number >> kind >> mode >> access >> pid >> device)) continue;
        if (kind != "FLOCK" || pid == getpid() || !SameFile(device, file)) continue;
        holders.insert(pid);
    }
    std::string text;
    for (const long pid : holders) text += (text.empty() ? "" : "; ") + Describe(pid);
    return text;
}
