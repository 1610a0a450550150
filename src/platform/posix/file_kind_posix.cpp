/*
 * Names the kind of a path for a person, following symbolic links; a regular file or a missing
 * path gives empty text.
 */
#include <filesystem>
#include <system_error>

#include "platform/file_kind.h"

std::string NotARegularFile(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    switch (fs::status(path, error).type()) {
        // A broken symbolic link also reads as not found here.
        case fs::file_type::not_found:
        case fs::file_type::regular:
            return {};
        case fs::file_type::directory:
            return "a folder";
        case fs::file_type::fifo:
            return "a FIFO";
        case fs::file_type::character:
        case fs::file_type::block:
            return "a device";
        case fs::file_type::socket:
            return "a socket";
        default:
            break;
    }
    // Reached for an unlisted type or a failed status, for example a permission error, whose
    // message is then shown.
    return error ? "something that cannot be examined (" + error.message() + ")"
                 : "something other than a file";
}
