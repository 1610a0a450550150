/*
 * Describes a process for a person using its /proc entry. The command name comes from comm, and
 * the user is the owner of the process's /proc directory.
 */
#include "platform/posix/process_description.h"

#include <pwd.h>
#include <sys/stat.h>

#include <fstream>

namespace {

std::string ProcessName(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

std::string ProcessUser(pid_t pid) {
    struct stat info {};
    if (stat(("/proc/" + std::to_string(pid)).c_str(), &info) != 0) return {};
    const passwd* user = getpwuid(info.st_uid);
    return user != nullptr ? user->pw_name : std::to_string(info.st_uid);
}

}  // namespace

std::string DescribeProcess(pid_t pid) {
    const std::string text = "process " + std::to_string(pid);
    std::string details = ProcessName(pid);
    const std::string user = ProcessUser(pid);
    // Without a command name the text reads "process 4242 (user ann)"; without either it is
    // "process 4242".
    if (!user.empty()) details += (details.empty() ? "user " : ", user ") + user;
    return details.empty() ? text : text + " (" + details + ")";
}
