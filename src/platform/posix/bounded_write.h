#pragma once
// Writing to an output that someone else drains (a pipe, a terminal) without ever waiting for
// them for long: a reader that stops reading must not hold the program.

#include <cstddef>
#include <string_view>

// Small enough that a pipe or terminal that reports room takes it without blocking, even on a
// descriptor in blocking mode (which another process may share, so its mode is left alone).
inline constexpr size_t kBoundedWritePiece = 512;

// Writes text to fd in pieces of at most piece bytes, waiting at most timeoutMs in all for
// room. Returns false when the time ran out or the output failed; what was not written then
// is dropped.
bool WriteWithin(int fd, std::string_view text, int timeoutMs, size_t piece = kBoundedWritePiece);
