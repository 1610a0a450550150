// The instance lock is a file at a fixed path shared by every user, held with flock:
// each instance keeps a shared lock for its whole life. An instance that can take the
// lock exclusively for a moment is the only one running; otherwise another holds it.
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/instance_lock_path.h"
#include "platform/posix/lock_path_description.h"

namespace {

constexpr mode_t kLockMode = 0666;  // every user's instances share the one lock
constexpr int kOpenFlags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

// Opens the existing file first: in a sticky directory the system may refuse O_CREAT on
// another user's file. Whatever else sits at the path (a device node among them) is never
// opened. Returns the descriptor or -errno.
int OpenLockFile(const char* path) {
    for (;;) {
        struct stat planted {};
        if (lstat(path, &planted) == 0 && !S_ISREG(planted.st_mode)) return -ENOLCK;
        int fd = open(path, kOpenFlags);
        if (fd >= 0 || errno != ENOENT) return fd >= 0 ? fd : -errno;
        fd = open(path, kOpenFlags | O_CREAT | O_EXCL, kLockMode);
        if (fd >= 0) {
            fchmod(fd, kLockMode);  // the umask must not lock out the other users
            return fd;
        }
        if (errno != EEXIST) return -errno;
        // Another instance created it in between: open that one.
    }
}

}  // namespace

int TakeInstanceLock() { return TakeInstanceLockAt(kInstanceLockPath); }

std::string InstanceLockPathProblem() { return DescribeLockPath(kInstanceLockPath); }

int TakeInstanceLockAt(const char* path) {
    const int fd = OpenLockFile(path);
    if (fd < 0) return -fd;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return ENOLCK;  // something else sits at the path; it cannot carry the lock
    }
    // The descriptor is never closed: the lock lives as long as the process.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        flock(fd, LOCK_SH);  // stay a holder, but let later instances see us
        return 0;
    }
    if (errno != EWOULDBLOCK) {
        const int error = errno;
        close(fd);
        return error;
    }
    // A starting instance may hold it exclusively for a moment; then we hold nothing,
    // which only matters to a later instance if this one is the last to run.
    flock(fd, LOCK_SH | LOCK_NB);
    return EEXIST;
}
