#pragma once

// The file that carries the instance lock, shared by every user of the machine.
inline constexpr const char* kInstanceLockPath = "/tmp/TarnwickFlash.lock";
