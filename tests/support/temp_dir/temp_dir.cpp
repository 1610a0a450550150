/*
 * TempDir tries random names under the system's temporary directory until one can be created,
 * restricts it to its owner and removes the whole tree at destruction. ScopedCurrentDir records
 * the current directory, switches to another and switches back when destroyed.
 */
#include "temp_dir.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace {

// How many random names are tried before the constructor gives up and throws.
constexpr int kNameAttempts = 100;

}  // namespace

TempDir::TempDir() {
    // The system's temporary directory ($TMPDIR, else /tmp; %TEMP% on Windows). Creating the
    // directory fails when the name exists, so two tests never share one.
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::filesystem::path candidate =
            base / ("orvane-test-" + std::to_string(random() % 1000000000000ULL));
        std::error_code error;
        // False when the name is taken or the directory cannot be made; the next attempt draws a
        // new name.
        if (std::filesystem::create_directory(candidate, error)) {
            // Replacing the permissions with owner_all gives mode 0700; a failure here is ignored.
            std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, error);
            m_path = candidate.string();
            return;
        }
    }
    throw std::runtime_error("no temporary directory could be made");
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing; a failed removal leaves the
    // directory behind.
    std::filesystem::remove_all(m_path, ignored);
}

void TempDir::Write(const std::string& name, const std::string& content) const {
    std::ofstream(File(name), std::ios::binary) << content;
}

ScopedCurrentDir::ScopedCurrentDir(const std::string& dir)
    : m_previous(std::filesystem::current_path().string()) {
    // Throws when dir cannot be entered, leaving the current directory unchanged.
    std::filesystem::current_path(dir);
}

ScopedCurrentDir::~ScopedCurrentDir() {
    std::error_code ignored;
    // Restoring is best effort: if the previous directory is gone, the current one stays.
    std::filesystem::current_path(m_previous, ignored);
}
