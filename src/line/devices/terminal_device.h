#pragma once
// Whether a name in a watched folder is a device to flash: only terminal devices are (serial
// adapters, pseudo-terminals). A file copied into the folder, a FIFO, a folder, /dev/null or
// a link to any of them is not, and is never opened to find out: opening a serial adapter
// raises its control lines, which resets some boards.

#include <string>

// "" for a terminal device (after following links); else what it is, for a person: "a
// regular file", "a FIFO", "a folder", "a character device that is no terminal", ...
std::string NotATerminal(const std::string& path,
                         const std::string& sysfsCharFolder = "/sys/dev/char");
