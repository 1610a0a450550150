// The tests' scratch directories on Windows (there is no mkdtemp): a fresh name under the
// system's temporary folder, created exclusively.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "temp_dir.h"

TempDir::TempDir() {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    // Each name combines process id, tick count and attempt number. create_directory returns false
    // for a name that already exists, so that attempt moves on to the next number. After 1000
    // taken names the constructor throws.
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        const std::filesystem::path candidate =
            base / ("orvane-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                    std::to_string(GetTickCount64()) + "-" + std::to_string(attempt));
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error)) {
            // generic_string gives forward slashes.
            m_path = candidate.generic_string();
            return;
        }
    }
    throw std::runtime_error("no temporary directory could be made");
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing. A folder that cannot be removed
    // is simply left behind.
    std::filesystem::remove_all(m_path, ignored);
}

void TempDir::Write(const std::string& name, const std::string& content) const {
    // Binary mode writes the content byte for byte, without translating "\n" to "\r\n".
    std::ofstream(File(name), std::ios::binary) << content;
}

ScopedCurrentDir::ScopedCurrentDir(const std::string& dir)
    : m_previous(std::filesystem::current_path().string()) {
    // The previous folder is saved in the initializer, before the change. The destructor restores
    // it and ignores any failure.
    std::filesystem::current_path(dir);
}

ScopedCurrentDir::~ScopedCurrentDir() {
    std::error_code ignored;
    std::filesystem::current_path(m_previous, ignored);
}
