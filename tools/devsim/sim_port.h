#pragma once
// The simulator's end of the line: a new pseudo-terminal, or a port given by path.

#include <string>

struct SimPort {
    int fd = -1;       // non-blocking, raw
    std::string path;  // what the host opens
    std::string error;
};

// A new pseudo-terminal pair; fd is the master, path the slave.
SimPort CreatePseudoTerminal();
// An existing port (the device's side of a cable or of a socat pair).
SimPort OpenGivenPort(const std::string& path);
// Makes linkPath a symbolic link to target; an existing symbolic link there is replaced,
// anything else is left alone. Returns an error text or "".
std::string MakePortLink(const std::string& linkPath, const std::string& target);
