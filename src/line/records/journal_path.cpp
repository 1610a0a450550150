/*
 * Finds the file a results journal lives in and reports through `*error` with nullopt when it
 * cannot. ResolveJournalPath takes a path the person gave, resolves its folder with realpath and
 * appends the file name, refusing in-memory, empty, folder-like and symbolic-link names.
 * StationJournalPath builds a per-station path under the state folder from the environment,
 * escaping the station name byte by byte and, when asked, making each missing folder level in
 * turn.
 */
#include "line/records/journal_path.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "line/system/error_reason.h"

namespace {

constexpr mode_t kStateFolderMode = 0700;

std::string FileName(const std::string& station) {
    std::string name;
    for (unsigned char c : station) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                           (c == '.' && !name.empty());
        if (plain) {
            name += static_cast<char>(c);
        } else {
            // '%', two hex digits and the terminator; `c` is unsigned, so at most "FF".
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            name += escaped;
        }
    }
    return name + ".sqlite";
}

// Makes every missing folder of path, each for the user alone.
bool MakeFolders(const std::string& path, std::string* error) {
    std::string made;
    // Walks the path one component at a time, so "/a/b" tries "/", "/a", then "/a/b"; an existing
    // folder fails with EEXIST and keeps its own mode, and only folders made here get the
    // user-only mode.
    for (const auto& part : std::filesystem::path(path)) {
        made = (std::filesystem::path(made) / part).string();
        if (mkdir(made.c_str(), kStateFolderMode) != 0 && errno != EEXIST) {
            *error = "cannot make the folder " + made +
                     " of the station's journal: " + ErrorReason(errno);
            return false;
        }
    }
    return true;
}

}  // namespace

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
    // A bare file name like "journal.sqlite" lives in the current folder, which realpath must find
    // existing.
    const std::string folder = given.has_parent_path() ? given.parent_path().string() : ".";
    char resolved[PATH_MAX];
    if (realpath(folder.c_str(), resolved) == nullptr) {
        *error = "cannot use the folder " + folder + " of the journal: " + ErrorReason(errno);
        return std::nullopt;
    }
    // When realpath gives "/" no separator is added, so "/" and "j.sqlite" give "/j.sqlite".
    const std::string full = std::string(resolved) + (resolved[1] == '\0' ? "" : "/") + name;
    struct stat status {};
    // A file that is not there yet passes, since lstat then fails; only an existing link is
    // refused.
    if (lstat(full.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        *error = "the journal " + path + " is a symbolic link; name the file it leads to";
        return std::nullopt;
    }
    return full;
}

std::optional<std::string> StationJournalPath(const std::string& station, bool make,
                                              std::string* error) {
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    std::string base;
    // Only an absolute XDG_STATE_HOME is used; a relative one falls through to HOME.
    if (state != nullptr && state[0] == '/') {
        base = state;
    } else if (home != nullptr && home[0] == '/') {
        base = std::string(home) + "/.local/state";
    } else {
        *error = "neither XDG_STATE_HOME nor HOME names a folder for the station's journal";
        return std::nullopt;
    }
    const std::string folder = base + "/orvaneflash-line";
    if (make && !MakeFolders(folder, error)) return std::nullopt;
    return folder + "/" + FileName(station);
}
