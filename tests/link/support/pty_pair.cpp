#include "pty_pair.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

CPtyPair::CPtyPair() {
    char name[256] = {};
    termios raw{};
    cfmakeraw(&raw);  // nothing echoed before the port's owner sets its own modes
    if (openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    }
    m_slavePath = name;
    // Peer programs started meanwhile must not hold either end open.
    fcntl(m_master, F_SETFD, FD_CLOEXEC);
    fcntl(m_slave, F_SETFD, FD_CLOEXEC);
}

CPtyPair::~CPtyPair() {
    CloseMaster();
    if (m_slave >= 0) close(m_slave);
}

void CPtyPair::CloseMaster() {
    if (m_master >= 0) close(m_master);
    m_master = -1;
}
