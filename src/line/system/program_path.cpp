/*
 * Picks the flash program to run: a path the user gave, which must be an executable regular file;
 * else the one beside the running launcher; else the first executable match in PATH. It returns an
 * absolute path, or an empty string with a message.
 */
#include "line/system/program_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

namespace fs = std::filesystem;

constexpr const char* kProgramName = "orvaneflash";

bool IsExecutableFile(const fs::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

fs::path Absolute(const fs::path& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    // When the path cannot be made absolute, it is returned as given.
    return error ? path : absolute.lexically_normal();
}

std::string BesideThisProgram() {
    std::error_code error;
    // Resolves the launcher's own executable through /proc; when that fails, this search is
    // skipped.
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) return "";
    const fs::path beside = self.parent_path() / kProgramName;
    return IsExecutableFile(beside) ? beside.string() : "";
}

std::string OnPath() {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return "";
    std::stringstream folders(path);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty()) continue;  // the current directory is no place to find programs
        const fs::path candidate = fs::path(folder) / kProgramName;
        // The first executable match wins, so the order of PATH decides between copies.
        if (IsExecutableFile(candidate)) return Absolute(candidate).string();
    }
    return "";
}

}  // namespace

std::string FindFlashProgram(const std::string& given, std::string* error) {
    if (!given.empty()) {
        if (IsExecutableFile(given)) return Absolute(given).string();
        *error = "--program " + given + " is not an executable file";
        return "";
    }
    std::string found = BesideThisProgram();
    if (found.empty()) found = OnPath();
    if (found.empty()) {
        *error =
            "orvaneflash was found neither beside this program nor on PATH; install it "
            "or name it with --program PATH";
    }
    return found;
}
