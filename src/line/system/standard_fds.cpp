/*
 * Points each closed standard descriptor at /dev/null.
 */
#include "line/system/standard_fds.h"

#include <fcntl.h>
#include <unistd.h>

void OccupyClosedStdFds() {
    for (int fd = 0; fd < 3; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        const int null = open("/dev/null", O_RDWR);
        // open takes the lowest free number, so normally null already is fd and stays open.
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
}
