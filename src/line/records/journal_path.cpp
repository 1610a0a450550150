#include "line/records/journal_path.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

std::optional<std::string> ResolveJournalPath(const std::string& path, std::string* error) {
    if (path == ":memory:" || path.empty()) {
        *error = "the journal " + path + " would keep no row past the launch; name a file";
        return std::nullopt;
    }
    const std::filesystem::path given(path);
    const std::string name = given.filename().string();
    if (name.empty() || name == "." || name == "..") {
        *error = "the journal " + path + " names a folder; name a file in it";
        return std::nullopt;
    }
    const std::string folder = given.has_parent_path() ? given.parent_path().string() : ".";
    char resolved[PATH_MAX];
    if (realpath(folder.c_str(), resolved) == nullptr) {
        *error = "cannot use the folder " + folder + " of the journal: " + std::strerror(errno);
        return std::nullopt;
    }
    const std::string full = std::string(resolved) + (resolved[1] == '\0' ? "" : "/") + name;
    struct stat status {};
    if (lstat(full.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        *error = "the journal " + path + " is a symbolic link; name the file it leads to";
        return std::nullopt;
    }
    return full;
}
