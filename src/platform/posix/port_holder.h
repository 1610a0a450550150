#pragma once
// Who holds a serial port: the kernel's lock table names the owner of an advisory lock,
// and /proc names the processes with the device open, as far as we may look.

#include <sys/types.h>

#include <string>

// The id of a process that holds path open or locked, or 0 when none can be found.
pid_t FindPortHolder(const std::string& path);

// A process other than this one that has path open, or 0. A reader beside us would take
// half of the device's bytes, so it makes the port as busy as a lock does. A bridge that
// made the pseudo-terminal path and holds its master end (socat, a serial server's relay)
// is the device's side of the line, not a competitor, even when it holds path open too.
pid_t FindOtherPortOpener(const std::string& path);
