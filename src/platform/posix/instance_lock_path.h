#pragma once

// The file that carries the instance lock, shared by every user of the machine.
inline constexpr const char* kInstanceLockPath = "/tmp/TarnwickFlash.lock";

// The instance lock taken at path: TakeInstanceLock's work, for any path (tests plant things
// there). Never follows a symbolic link and never blocks on a FIFO at path.
int TakeInstanceLockAt(const char* path);
