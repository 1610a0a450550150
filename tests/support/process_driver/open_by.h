#pragma once
// Whether a process holds a device open, as /proc tells.

#include <sys/types.h>

#include <string>

// Waits up to timeoutMs until process pid has the device at path open.
bool WaitUntilOpenedBy(pid_t pid, const std::string& path, int timeoutMs = 10000);
