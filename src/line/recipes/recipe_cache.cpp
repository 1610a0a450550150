/*
 * Keeps recipes on disk: each file's bytes live once in blobs/, named by their SHA-256, and each
 * version folder NAME/VERSION holds hard links to those blobs under the plain file names. A
 * version counts as cached only once Store writes its NAME/VERSION.list, in manifest format, as
 * the last step. Versions lists those, Load reads one back, and VersionFolder is where the runs
 * work. NAME/approved holds the version last noted as approved.
 */
#include "line/recipes/recipe_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "line/recipes/manifest.h"
#include "line/recipes/plain_name.h"
#include "line/records/file_hashes.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kBlobs = "blobs";
constexpr const char* kListSuffix = ".list";

std::string Why(const std::string& what) { return what + ": " + std::strerror(errno); }

std::string MakeFolder(const std::string& path) {
    // EEXIST is accepted, but only after lstat shows a real folder rather than a file or a link.
    if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) {
        struct stat info {};
        // A link planted in place of a folder would lead the files elsewhere.
        if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return "";
        return path + " is not a folder";
    }
    return Why("cannot make " + path);
}

bool WriteWhole(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes bytes into a new file beside path, read-only, then puts it in path's place.
std::string WriteReadOnly(const std::string& path, const std::string& bytes) {
    // The temporary name carries the process id so two launchers writing the same path use
    // different files; a stale one left with this id is removed first.
    const std::string temporary = path + ".partial-" + std::to_string(getpid());
    unlink(temporary.c_str());
    const int fd =
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0444);
    if (fd < 0) return Why("cannot write " + temporary);
    // fsync before rename means the file that appears under path already holds all its bytes, and
    // rename swaps it in whole.
    const bool written = WriteWhole(fd, bytes) && fsync(fd) == 0;
    close(fd);
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        std::string why = Why("cannot write " + path);
        unlink(temporary.c_str());
        return why;
    }
    return "";
}

std::string ListText(const Recipe& recipe) {
    std::string text =
        "name: " + recipe.name + "\nversion: " + std::to_string(recipe.version) + "\n";
    for (const RecipeFile& file : recipe.files) text += file.sha256 + "  " + file.name + "\n";
    return text;
}

}  // namespace

std::string CRecipeCache::VersionFolder(const std::string& name, int version) const {
    return m_folder + "/" + name + "/" + std::to_string(version);
}

std::string CRecipeCache::ListPath(const std::string& name, int version) const {
    return VersionFolder(name, version) + kListSuffix;
}

std::string CRecipeCache::Store(const Recipe& recipe, const FetchFile& fetch) {
    const std::string problem = RecipeProblem(recipe);
    if (!problem.empty()) return "recipe " + recipe.name + " not stored: " + problem;
    std::error_code made;
    // Only the cache folder's parents are made without checks; the cache folder and those below it
    // go through MakeFolder's link check.
    fs::create_directories(fs::path(m_folder).parent_path(), made);
    for (const std::string& folder :
         {m_folder, m_folder + "/" + kBlobs, m_folder + "/" + recipe.name}) {
        std::string why = MakeFolder(folder);
        if (!why.empty()) return why;
    }
    // Every blob is stored before the version is linked, so a failure leaves no list and the
    // version does not count as cached.
    for (const RecipeFile& file : recipe.files) {
        std::string why = StoreBlob(file, fetch);
        if (!why.empty()) return why;
    }
    std::string why = LinkVersion(recipe);
    if (!why.empty()) return why;
    // Written last: a version with its list is a whole one.
    return WriteReadOnly(ListPath(recipe.name, recipe.version), ListText(recipe));
}

std::string CRecipeCache::StoreBlob(const RecipeFile& file, const FetchFile& fetch) {
    const std::string path = m_folder + "/" + kBlobs + "/" + file.sha256;
    CFileHashes hashes;
    // A blob already present with the right hash is shared with other versions and not fetched
    // again; otherwise the bytes are fetched.
    if (hashes.Sha256(path) == file.sha256) return "";  // kept from another version
    const std::optional<std::string> bytes = fetch(file);
    if (!bytes) return "cannot get " + file.name + " (SHA-256 " + file.sha256 + ")";
    const std::string actual = Sha256Hex(*bytes);
    // Bytes are hashed again on arrival, so only content matching the recipe is written.
    if (actual != file.sha256) {
        return file.name + " arrived with SHA-256 " + actual + ", but the recipe has " +
               file.sha256 + ": not stored";
    }
    unlink(path.c_str());  // one that no longer has its hash
    return WriteReadOnly(path, *bytes);
}

std::string CRecipeCache::LinkVersion(const Recipe& recipe) {
    const std::string folder = VersionFolder(recipe.name, recipe.version);
    std::error_code error;
    // Clearing the folder first keeps link from failing on entries left by an earlier partial
    // store.
    fs::remove_all(folder, error);  // a version stored only in part before
    std::string made = MakeFolder(folder);
    if (!made.empty()) return made;
    for (const RecipeFile& file : recipe.files) {
        const std::string blob = m_folder + "/" + kBlobs + "/" + file.sha256;
        const std::string path = folder + "/" + file.name;
        // Hard links make the version's files the read-only blobs themselves, shared across
        // versions without copying bytes.
        if (link(blob.c_str(), path.c_str()) != 0) return Why("cannot link " + path);
    }
    return "";
}

int CRecipeCache::Approved(const std::string& name) const {
    if (!PlainNameProblem(name).empty()) return 0;
    std::ifstream file(m_folder + "/" + name + "/approved");
    int version = 0;
    // A missing file, unreadable text or a value below 1 all give 0, meaning no approved version.
    return file >> version && version > 0 ? version : 0;
}

std::string CRecipeCache::NoteApproved(const std::string& name, int version) const {
    if (!PlainNameProblem(name).empty()) return "no plain recipe name: " + name;
    const std::string path = m_folder + "/" + name + "/approved";
    // The number is written to a temporary and renamed, so a reader sees the old number or the new
    // one, never half of one.
    const std::string temporary = path + ".partial";
    {
        std::ofstream file(temporary, std::ios::trunc);
        file << version << "\n";
        if (!file.flush()) return "cannot write " + temporary;
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) return Why("cannot write " + path);
    return "";
}

std::vector<int> CRecipeCache::Versions(const std::string& name) const {
    std::vector<int> versions;
    if (!PlainNameProblem(name).empty()) return versions;
    std::error_code error;
    fs::directory_iterator entries(m_folder + "/" + name, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const std::string entry = entries->path().filename().string();
        // Only .list files mark a whole version; version folders and partial writes are passed
        // over.
        if (!entry.ends_with(kListSuffix)) continue;
        const std::string number = entry.substr(0, entry.size() - std::strlen(kListSuffix));
        // At most 9 digits keeps std::stoi within int range, since 999,999,999 fits. Example:
        // "12.list" gives 12, while "abc.list" and "1234567890.list" are skipped.
        if (number.empty() || number.size() > 9 ||
            !std::all_of(number.begin(), number.end(),
                         [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        versions.push_back(std::stoi(number));
    }
    // Sorted ascending, so back() is the newest version, which ChoosePinnedFolder takes when
    // nothing else decides.
    std::sort(versions.begin(), versions.end());
    return versions;
}

std::optional<Recipe> CRecipeCache::Load(const std::string& name, int version,
                                         std::string* error) const {
    const std::string path = ListPath(name, version);
    std::ifstream file(path, std::ios::binary);
    if (!PlainNameProblem(name).empty() || !file) {
        *error = "recipe " + name + " version " + std::to_string(version) + " is not in the cache";
        return std::nullopt;
    }
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    std::string why;
    const std::optional<Manifest> list = ParseManifest(text, &why);
    // The list must name the same recipe and version as its path; the version is compared as text,
    // so a list saying "05" does not match 5.
    if (!list || list->name != name || list->version != std::to_string(version)) {
        *error = "the cache's list " + path + " is damaged" + (why.empty() ? "" : ": " + why);
        return std::nullopt;
    }
    Recipe recipe{name, version, {}};
    // Sizes are not in the list and are left at 0; files come out in name order, as the map holds
    // them.
    for (const auto& [fileName, sha256] : list->sha256)
        recipe.files.push_back({fileName, sha256, 0});
    return recipe;
}
