/*
 * Classifies a path by stat alone, never opening it. Files that are not character devices are
 * named by kind, pseudo-terminal majors pass, and other character devices pass only when sysfs
 * links them to the tty subsystem.
 */
#include "line/devices/terminal_device.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>

namespace {

// The kernel's pseudo-terminal devices (/dev/pts/N) have these majors and no entry in sysfs.
constexpr unsigned kFirstPtyMajor = 136;
constexpr unsigned kLastPtyMajor = 143;

std::string Kind(mode_t mode) {
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISBLK(mode)) return "a block device";
    return "not a device";
}

}  // namespace

std::string NotATerminal(const std::string& path, const std::string& sysfsCharFolder) {
    struct stat st {};
    // stat follows links, so a dangling link ends up here too.
    if (stat(path.c_str(), &st) != 0) return "a name that leads nowhere";
    if (!S_ISCHR(st.st_mode)) return Kind(st.st_mode);
    const unsigned major = ::major(st.st_rdev);
    if (major >= kFirstPtyMajor && major <= kLastPtyMajor) return "";
    // Every other terminal the kernel knows is of its "tty" class.
    std::error_code error;
    // For device 4:64 this reads "<sysfsCharFolder>/4:64/subsystem". A missing or unreadable link
    // leaves error set, and the device counts as no terminal.
    const std::filesystem::path subsystem =
        std::filesystem::read_symlink(sysfsCharFolder + "/" + std::to_string(major) + ":" +
                                          std::to_string(::minor(st.st_rdev)) + "/subsystem",
                                      error);
    if (!error && subsystem.filename() == "tty") return "";
    return "a character device that is no terminal";
}
