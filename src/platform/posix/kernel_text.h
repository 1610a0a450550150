#pragma once
// Numbers and names as sysfs, /proc and lock files give them. They come from outside the
// program (a driver, a udev rule, another user's lock file), so nothing here throws or
// overflows: what does not parse is no number.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string_view>

// A sysfs value as the kernel prints it: decimal, "0x" hexadecimal or "0" octal, with blanks
// around it ("4\n", "0x3F8"). Empty when it is no such number or does not fit.
std::optional<uint64_t> SysfsNumber(std::string_view text);

// A process id: decimal digits with blanks around them ("      1234\n" in a lock file).
// Empty unless it is a positive number that fits a pid_t.
std::optional<pid_t> ProcessIdText(std::string_view text);

// One line of the kernel's lock table, "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF".
struct LockTableEntry {
    std::string_view kind;  // "FLOCK", "POSIX", "OFDLCK", ...
    pid_t pid = 0;
    unsigned int deviceMajor = 0;
    unsigned int deviceMinor = 0;
    uint64_t inode = 0;
};

// Empty for a waiter ("1: -> FLOCK ...", which holds nothing) and for a line that does not
// parse. kind points into line.
std::optional<LockTableEntry> ParseLockTableLine(std::string_view line);

// Device names in natural order: "ttyS2" before "ttyS10", kinds apart ("ttyACM" before
// "ttyS"). Digit runs of any length compare by value without being converted.
bool DeviceNameBefore(std::string_view a, std::string_view b);
