#include <windows.h>

#include "platform/instance_lock.h"

namespace {

constexpr const char* kInstanceMutexName = "Global\\TarnwickFlash";

}  // namespace

int TakeInstanceLock() {
    // Owned from creation; the handle is never closed, so the system releases the mutex
    // only when the process ends.
    const HANDLE mutex = CreateMutexA(nullptr, TRUE, kInstanceMutexName);
    const DWORD error = GetLastError();
    if (mutex == nullptr) return error != 0 ? static_cast<int>(error) : ERROR_INVALID_HANDLE;
    return error == ERROR_ALREADY_EXISTS ? kInstanceLockHeld : 0;
}

// The system names no owner of a mutex.
std::string InstanceLockHolders() { return {}; }

// A named mutex has no path where something else could sit.
std::string InstanceLockPathProblem() { return {}; }
