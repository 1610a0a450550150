/*
 * Tells whether a string can serve as one file name inside a single folder, returning the first
 * reason it cannot.
 */
#include "line/recipes/plain_name.h"

namespace {

constexpr size_t kMaxNameBytes = 255;  // what Linux file systems take in one name

}  // namespace

std::string PlainNameProblem(const std::string& name) {
    if (name.empty()) return "an empty file name";
    if (name.size() > kMaxNameBytes) {
        return "a file name longer than " + std::to_string(kMaxNameBytes) + " bytes";
    }
    if (name.find_first_of("/\\") != std::string::npos) {
        return "'" + name + "' is a path, not a plain file name";
    }
    // Any ".." anywhere is refused, so "a..b" fails as well; "." alone would name the folder
    // itself.
    if (name == "." || name.find("..") != std::string::npos) {
        return "'" + name + "' holds '..' or names a folder";
    }
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass, so UTF-8 names are accepted.
        if (byte < 0x20 || byte == 0x7F) return "a file name with a control character";
    }
    return "";
}
