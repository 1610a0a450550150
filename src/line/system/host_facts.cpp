/*
 * Reads the host name, working directory and environment from the system.
 */
#include "line/system/host_facts.h"

#include <unistd.h>

#include <filesystem>

extern char** environ;

std::string HostName() {
    char name[256] = {};
    // The last byte stays zero, so a name that fills the buffer still ends.
    return gethostname(name, sizeof name - 1) == 0 && name[0] != '\0' ? name : "localhost";
}

std::string CurrentDirectory() {
    std::error_code error;
    return std::filesystem::current_path(error).string();
}

std::vector<std::string> ProcessEnvironment() {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) env.emplace_back(*entry);
    return env;
}
