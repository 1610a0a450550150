/*
 * Provides the device's end of the line: either the master of a new pseudo-terminal or a port
 * opened by path, both opened non-blocking. It can also point a symbolic link at the
 * pseudo-terminal's slave. Each error comes back as text built from errno at the call that failed.
 */
#include "sim_port.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

std::string Failure(const std::string& what) { return what + ": " + std::strerror(errno); }

// cfmakeraw turns off echo, line editing and character translation. CLOCAL makes the line ignore
// the modem control lines, and CREAD enables the receiver.
bool MakeRaw(int fd) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return false;
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

}  // namespace

SimPort CreatePseudoTerminal() {
    SimPort port;
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0) {
        port.error = Failure("posix_openpt");
        return port;
    }
    if (grantpt(master) != 0 || unlockpt(master) != 0) {
        port.error = Failure("grantpt/unlockpt");
        ::close(master);
        return port;
    }
    char name[128];
    if (ptsname_r(master, name, sizeof name) != 0) {
        port.error = Failure("ptsname_r");
        ::close(master);
        return port;
    }
    // The host sets its own line settings; raw from the start keeps a slow host from
    // seeing our text cooked in the meantime.
    int slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    // The slave is opened only to set its terminal settings and is then closed; those settings
    // belong to the terminal and outlast this descriptor. A failure here is not turned into an
    // error.
    if (slave >= 0) {
        MakeRaw(slave);
        ::close(slave);
    }
    port.fd = master;
    port.path = name;
    return port;
}

SimPort OpenGivenPort(const std::string& path) {
    SimPort port;
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        port.error = Failure("open " + path);
        return port;
    }
    // Settings are changed only on a terminal, so a path that is not a tty is used exactly as
    // opened.
    if (isatty(fd) && !MakeRaw(fd)) {
        port.error = Failure("raw mode on " + path);
        ::close(fd);
        return port;
    }
    port.fd = fd;
    port.path = path;
    return port;
}

std::string MakePortLink(const std::string& linkPath, const std::string& target) {
    struct stat st {};
    // lstat does not follow links, so an existing link is replaced even when its target is gone. A
    // path that does not exist goes straight to symlink.
    if (lstat(linkPath.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) return linkPath + " exists and is not a symbolic link";
        if (::unlink(linkPath.c_str()) != 0) return Failure("unlink " + linkPath);
    }
    if (::symlink(target.c_str(), linkPath.c_str()) != 0) return Failure("symlink " + linkPath);
    return "";
}
