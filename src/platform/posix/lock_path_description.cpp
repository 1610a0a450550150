/*
 * Describes, for a person, what lies at a lock path. lstat looks at the entry itself, not through
 * a link. A regular file this user may read, or a path lstat cannot see, gives empty text.
 */
#include "platform/posix/lock_path_description.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace {

std::string Owner(uid_t uid) {
    const passwd* user = getpwuid(uid);
    const std::string number = "uid " + std::to_string(uid);
    return user != nullptr ? "user " + std::string(user->pw_name) + " (" + number + ")" : number;
}

std::string Mode(mode_t mode) {
    char text[8];
    // Only the permission bits are printed, as four octal digits: 0100600 prints as "0600". Eight
    // bytes hold those digits and the terminator.
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

std::string Kind(const std::string& path, const struct stat& info) {
    if (S_ISDIR(info.st_mode)) return "a directory";
    if (S_ISFIFO(info.st_mode)) return "a FIFO";
    if (S_ISSOCK(info.st_mode)) return "a socket";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "a device node";
    if (S_ISLNK(info.st_mode)) {
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        // When the target cannot be read, the link is still named, just without where it leads.
        return error ? "a symbolic link" : "a symbolic link to " + target.string();
    }
    return "a file";
}

}  // namespace

std::string DescribeLockPath(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return {};
    const bool regular = S_ISREG(info.st_mode);
    const bool mayOpen = access(path.c_str(), R_OK) == 0;
    if (regular && mayOpen) return {};
    std::string text = path + " is " + Kind(path, info) + " owned by " + Owner(info.st_uid);
    // Only a regular file gets its mode, because refused permission is the only reason such a file
    // shows up here.
    if (regular) text += " that this user may not open (mode " + Mode(info.st_mode) + ")";
    return text;
}
