#pragma once

#include <string>

// The id of a process that holds the serial device at path (open or locked), or 0 when none
// can be found or the system does not tell.
int PortHolderPid(const std::string& path);
