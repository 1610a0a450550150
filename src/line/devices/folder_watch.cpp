#include "line/devices/folder_watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "line/system/error_reason.h"

namespace {

// Names in the folder itself; the folder going away, so that its parent is watched instead.
constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// A folder above one that is missing: only a folder made or moved in matters.
constexpr uint32_t kAncestorEvents =
    IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

bool IsFolder(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder, or the nearest folder above it that is there.
std::string NearestPresent(const std::string& folder) {
    std::filesystem::path path(folder);
    while (!IsFolder(path.string()) && path.has_relative_path()) path = path.parent_path();
    return path.empty() ? "." : path.string();
}

}  // namespace

std::unique_ptr<CFolderWatch> CFolderWatch::Create(std::vector<std::string> folders,
                                                   std::string* error) {
    CUniqueFd fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!fd.Valid()) {
        *error = std::string("cannot watch for devices: ") + ErrorReason(errno);
        return nullptr;
    }
    std::unique_ptr<CFolderWatch> watch(new CFolderWatch(std::move(fd), std::move(folders)));
    watch->Arm();
    return watch;
}

bool CFolderWatch::Take() {
    alignas(inotify_event) char buffer[4096];
    bool told = false;
    for (;;) {
        const ssize_t got = read(m_fd.Get(), buffer, sizeof buffer);
        if (got <= 0) break;
        told = true;
    }
    // Whatever it was, the folders watched may have to change: cheap, and never misses one.
    if (told) Arm();
    return told;
}

void CFolderWatch::Arm() {
    std::map<std::string, uint32_t> wanted;
    for (const std::string& folder : m_folders) {
        const std::string present = NearestPresent(folder);
        wanted[present] |= present == folder ? kFolderEvents : kAncestorEvents;
    }
    std::map<int, std::string> watched;
    for (const auto& [folder, events] : wanted) {
        const int wd = inotify_add_watch(m_fd.Get(), folder.c_str(), events);
        if (wd >= 0) watched[wd] = folder;
    }
    for (const auto& [wd, folder] : m_watched) {
        if (!watched.contains(wd)) inotify_rm_watch(m_fd.Get(), wd);
    }
    m_watched = std::move(watched);
}
