#pragma once

#include <cstdint>
#include <initializer_list>

// Waits until one of fds is readable or timeoutMs has passed (-1: no limit). Entries of -1
// are left out. Bit i of the result is set when the i-th descriptor is readable (or hung up).
uint32_t WaitForReadable(std::initializer_list<int> fds, int timeoutMs);
