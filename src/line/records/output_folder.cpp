/*
 * Makes one launch's output folder and the record files inside it. COutputFolder::Make either
 * finds a new dated name in the current directory, trying numbered suffixes, or accepts a
 * requested folder that must be a real, empty folder; the object then only builds paths under it.
 * NameAttemptFiles makes a port's subfolder and names an attempt's three files; CreateRecordFile
 * opens only a new file, never through a link; ReplaceFile writes a whole text to a temporary file
 * and renames it over the target.
 */
#include "line/records/output_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "line/system/error_reason.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDefaultPrefix = "line-";
// The first try is the bare stamp, then "-2" up to "-100".
constexpr int kNameTries = 100;  // launches in the same second get -2, -3, ...
constexpr mode_t kFolderMode = 0755;
constexpr mode_t kFileMode = 0644;

std::string Reason() { return ErrorReason(errno); }

std::string Absolute(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    // When the absolute path cannot be found the path is returned as given.
    return error ? path : absolute.lexically_normal().string();
}

std::optional<std::string> MakeNewDatedFolder(WallClock::time_point now, std::string* error) {
    const std::string base = kDefaultPrefix + FolderStamp(now);
    for (int n = 1; n <= kNameTries; ++n) {
        const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        // mkdir succeeds only for a folder this call made, so two launches in the same second
        // never share one.
        if (mkdir(name.c_str(), kFolderMode) == 0) return Absolute(name);
        if (errno != EEXIST) {
            *error = "cannot make the output folder " + Absolute(name) + ": " + Reason();
            return std::nullopt;
        }
    }
    *error = "cannot find a new name for the output folder " + Absolute(base);
    return std::nullopt;
}

std::optional<std::string> UseGivenFolder(const std::string& requested, std::string* error) {
    const std::string path = Absolute(requested);
    std::error_code fault;
    // A folder reached through linked folders is taken; the folder itself is named as it is.
    if (fs::is_symlink(fs::path(path), fault)) {
        *error = "the output folder " + path +
                 " is a symbolic link; name the folder it leads to with --out";
        return std::nullopt;
    }
    // create_directories makes any missing parents; the error check below covers both this and the
    // existence check.
    if (!fs::exists(path, fault)) fs::create_directories(path, fault);
    if (fault) {
        *error = "cannot make the output folder " + path + ": " + fault.message();
        return std::nullopt;
    }
    if (!fs::is_directory(path, fault)) {
        *error = "the output folder " + path + " is not a folder";
        return std::nullopt;
    }
    // A folder whose emptiness cannot be checked is refused as if it held files.
    if (!fs::is_empty(path, fault) || fault) {
        *error = "the output folder " + path +
                 " already holds files, which this launch would mix with its own; choose a new "
                 "or empty folder with --out";
        return std::nullopt;
    }
    return path;
}

}  // namespace

std::optional<COutputFolder> COutputFolder::Make(const std::string& requested,
                                                 WallClock::time_point now, std::string* error) {
    std::optional<std::string> path =
        requested.empty() ? MakeNewDatedFolder(now, error) : UseGivenFolder(requested, error);
    if (!path) return std::nullopt;
    return COutputFolder(*path);
}

std::string PortFolderName(const std::string& folderName) {
    // Never the folder's own files (the summaries, a journal given a place in the folder, the
    // journals of rows kept at the end): '=' is in no port folder's name.
    const bool ours = folderName.starts_with("summary.") || folderName.starts_with("journal");
    // "summary.txt" becomes "port=summary.txt"; "ttyUSB0" stays as it is.
    return ours ? "port=" + folderName : folderName;
}

std::string COutputFolder::NameAttemptFiles(const PortSlot& slot, int attempt,
                                            AttemptFiles* files) const {
    const std::string folder = File(PortFolderName(slot.folderName));
    // EEXIST is accepted because every later attempt on the same port uses the folder the first
    // one made.
    if (mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST) {
        return "cannot make the folder " + folder + ": " + Reason();
    }
    // Attempt 2 gives "attempt-2.log", "attempt-2.events.jsonl" and "attempt-2.stderr.txt".
    const std::string base = folder + "/attempt-" + std::to_string(attempt);
    *files = {base + ".log", base + ".events.jsonl", base + ".stderr.txt"};
    return "";
}

CUniqueFd CreateRecordFile(const std::string& path, std::string* error) {
    // O_EXCL fails on any existing file and O_NOFOLLOW on a link as the last name; on failure the
    // returned holder is not valid and `error` says why.
    const int fd = open(path.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_APPEND, kFileMode);
    if (fd < 0) *error = "cannot create " + path + ": " + Reason();
    return CUniqueFd(fd);
}

bool ReplaceFile(const std::string& path, const std::string& text, std::string* error) {
    // The temporary lies in the same folder as the target, so the rename below swaps the name in
    // one step.
    const std::string temporary = path + ".new";
    unlink(temporary.c_str());  // a leftover of a launch that was killed while writing
    CUniqueFd fd = CreateRecordFile(temporary, error);
    if (!fd.Valid()) return false;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd.Get(), text.data() + done, text.size() - done);
        // A write interrupted by a signal is retried; a short write continues from `done`.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *error = "cannot write " + temporary + ": " + Reason();
            unlink(temporary.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // The contents are flushed and the file closed before the rename, so the name never leads to a
    // partly written file.
    fsync(fd.Get());
    fd.Reset();
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        *error = "cannot write " + path + ": " + Reason();
        unlink(temporary.c_str());
        return false;
    }
    return true;
}
