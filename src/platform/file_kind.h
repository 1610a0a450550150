#pragma once
// Whether a path names a regular file, the only kind the program reads to its end and sends:
// a device never ends (or, as NUL does, ends at once with nothing), and a FIFO without a
// writer would block the run.

#include <string>

// Why path is no regular file, as words for a person ("a FIFO", "a device", "a folder",
// "NUL, a device name that Windows keeps in every folder"); empty when it is a regular file or
// names nothing (the open that follows then says why). No FIFO or device is opened to find out.
std::string NotARegularFile(const std::string& path);
