// The facts behind a refused device: its group, whether the group database lists the user
// in it, and whether this process already runs with it.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/permission_advice.h"

namespace {

// True when the effective group or any supplementary group is the device's; the first getgroups
// call only counts them.
bool ProcessHasGroup(gid_t group) {
    if (getegid() == group) return true;
    const int count = getgroups(0, nullptr);
    // A count of zero or an error leaves only the effective group, already checked.
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // got is -1 when the list grew since counting; then no entry is read.
    const int got = getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) {
        if (groups[static_cast<size_t>(i)] == group) return true;
    }
    return false;
}

bool ListsUser(const group& entry, const char* user) {
    // gr_mem ends with a null entry; a null list counts as having no members.
    for (char* const* member = entry.gr_mem; member != nullptr && *member != nullptr; ++member) {
        if (std::strcmp(*member, user) == 0) return true;
    }
    return false;
}

}  // namespace

std::string DevicePermissionHint(const std::string& path) {
    struct stat device {};
    // A device that cannot be examined gives plain "permission denied", since empty facts have no
    // group name.
    if (stat(path.c_str(), &device) != 0) return PermissionAdvice({});
    DeviceAccessFacts facts;
    facts.groupIsSuperuser = device.st_gid == 0;
    facts.processHasGroup = ProcessHasGroup(device.st_gid);
    const passwd* user = getpwuid(getuid());
    if (user != nullptr) facts.userName = user->pw_name;
    const group* entry = getgrgid(device.st_gid);
    // With no group entry there is no group name, so the advice stays plain "permission denied".
    if (entry == nullptr) return PermissionAdvice(facts);
    facts.groupName = entry->gr_name;
    // pw_gid covers the user's primary group, which gr_mem need not list.
    facts.userListedInGroup =
        user != nullptr && (user->pw_gid == device.st_gid || ListsUser(*entry, user->pw_name));
    return PermissionAdvice(facts);
}
