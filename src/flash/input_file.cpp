#include "flash/input_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

std::string UnusableInputFile(const std::string& path, bool emptyAllowed) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) return {};
    if (error || status.type() != std::filesystem::file_type::regular) {
        return "The file " + path + " is not a regular file; it was not sent.";
    }
    if (!emptyAllowed && std::filesystem::file_size(path, error) == 0 && !error) {
        return "The file " + path + " is empty; it was not sent.";
    }
    return {};
}

std::string WhyCannotOpen(const std::string& path) {
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file != nullptr) {
        std::fclose(file);
        return {};
    }
    const int error = errno != 0 ? errno : ENOENT;
    return std::generic_category().message(error);
}

std::string ResolvedPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}
