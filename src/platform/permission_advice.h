#pragma once
// What to tell a person whom the system refused a device: which group gives access, and
// whether joining it or only logging in again is what is missing.

#include <string>

struct DeviceAccessFacts {
    std::string groupName;           // the device's group; empty when the system has no name
    bool groupIsSuperuser = false;   // the administrators' group (gid 0)
    std::string userName;            // empty when the system has no name for the user
    bool userListedInGroup = false;  // the group database lists the user (or it is primary)
    bool processHasGroup = false;    // this process runs with the group
};

// "permission denied", followed by the advice that fits the facts.
std::string PermissionAdvice(const DeviceAccessFacts& facts);

// The facts for a device path, as this system knows them, turned into advice.
std::string DevicePermissionHint(const std::string& path);
