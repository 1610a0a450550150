#pragma once
// Writing to an output that someone else drains (a pipe, a terminal) without ever waiting for
// them for long: a reader that stops reading must not hold the program.

#include <string_view>

// Writes text to fd, waiting at most timeoutMs in all for room. Returns false when the time
// ran out or the output failed; what was not written then is dropped.
bool WriteWithin(int fd, std::string_view text, int timeoutMs);
