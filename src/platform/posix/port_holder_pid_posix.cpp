/*
 * Names the port's locker first, or else another process holding the port open.
 */
#include "platform/port_holder_pid.h"
#include "platform/posix/port_holder.h"

int PortHolderPid(const std::string& path) {
    const pid_t holder = FindPortHolder(path);
    return static_cast<int>(holder != 0 ? holder : FindOtherPortOpener(path));
}
