#pragma once
// Who holds a serial port: the kernel's lock table names the owner of an advisory lock,
// and /proc names the processes with the device open, as far as we may look.

#include <sys/types.h>

#include <string>

// The id of a process that holds path open or locked, or 0 when none can be found.
pid_t FindPortHolder(const std::string& path);
