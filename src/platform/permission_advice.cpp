/*
 * Adds to "permission denied" one piece of advice, chosen in this order: nothing without a group
 * name, then the administrators' group, then a group the process already has, then a group the
 * user joined since login, and otherwise how to join the group.
 */
#include "platform/permission_advice.h"

std::string PermissionAdvice(const DeviceAccessFacts& facts) {
    std::string denied = "permission denied";
    if (facts.groupName.empty()) return denied;
    const std::string group = facts.groupName;
    if (facts.groupIsSuperuser) {
        return denied + " (the device belongs to group " + group +
               "; ask the administrator for access)";
    }
    if (facts.processHasGroup) {
        return denied + " (the group " + group + " may not read and write it)";
    }
    // Without a user name, the advice writes $USER, which the person's shell expands.
    const std::string user = facts.userName.empty() ? "$USER" : facts.userName;
    if (facts.userListedInGroup) {
        // Group lists are read at login, so a membership added since needs a new session.
        return denied + " (" + user + " is in the group " + group +
               " since this session began: log in again, or run newgrp " + group + ")";
    }
    return denied + " (the device belongs to group " + group + ": sudo adduser " + user + " " +
           group + ", then log in again)";
}
