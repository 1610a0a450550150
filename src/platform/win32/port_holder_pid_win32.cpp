#include "platform/port_holder_pid.h"

// Windows names no process that holds a COM port open.
int PortHolderPid(const std::string& /*path*/) { return 0; }
