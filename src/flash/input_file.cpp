/*
 * Gives a person's reasons why a file cannot be sent or opened, and its absolute path for
 * messages. UnusableInputFile checks the file's kind and size before a send, and WhyCannotOpen
 * opens the file again only to read the system's error.
 */
#include "flash/input_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/file_kind.h"
#include "platform/path_text.h"

std::string UnusableInputFile(const std::string& path, bool emptyAllowed) {
    const std::string kind = NotARegularFile(path);
    if (!kind.empty()) {
        return "The file " + path + " is " + kind + ", not a regular file; it was not sent.";
    }
    std::error_code error;
    // A size error counts as usable, so a missing file passes here and fails at the open.
    if (!emptyAllowed && std::filesystem::file_size(PathFromText(path), error) == 0 && !error) {
        return "The file " + path + " is empty; it was not sent.";
    }
    return {};
}

std::string WhyCannotOpen(const std::string& path) {
    errno = 0;
    std::FILE* file = OpenForReading(path);
    if (file != nullptr) {
        std::fclose(file);
        return {};
    }
    // If the open failed without setting errno, ENOENT is reported.
    const int error = errno != 0 ? errno : ENOENT;
    return std::generic_category().message(error);
}

std::string ResolvedPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(PathFromText(path), error);
    // If the path cannot be made absolute, it is given back as written.
    return error ? path : TextOfPath(absolute.lexically_normal());
}
