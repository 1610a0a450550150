#pragma once

#include <cerrno>
#include <string>

// The system-wide lock that exists while any instance of the program runs. Every instance
// takes it once and holds it until the process ends; the system releases it then, also
// when the process is killed.
// Returns 0 when no other instance holds it, kInstanceLockHeld when another one does, or the
// error number of a lock that could not be taken at all.
int TakeInstanceLock();

#ifdef _WIN32
inline constexpr int kInstanceLockHeld = 183;  // ERROR_ALREADY_EXISTS of the named mutex
#else
inline constexpr int kInstanceLockHeld = EEXIST;
#endif

// Who else holds the lock, for a person: "process 1234 (orvaneflash, user ann)", several
// joined with "; ". Empty when the system does not tell.
std::string InstanceLockHolders();

// What sits at the lock's place when the lock could not be taken there, for a person:
// "/tmp/TarnwickFlash.lock is a directory owned by user mallory (uid 1001)". Empty when the
// system does not tell, or keeps the lock elsewhere than in a file.
std::string InstanceLockPathProblem();
