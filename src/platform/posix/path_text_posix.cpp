/*
 * On POSIX, a path and its text hold the same bytes, so each conversion here passes them straight
 * through.
 */
#include "platform/path_text.h"

std::filesystem::path PathFromText(const std::string& text) { return text; }

std::string TextOfPath(const std::filesystem::path& path) { return path.string(); }

std::FILE* OpenForReading(const std::string& path) { return std::fopen(path.c_str(), "rb"); }

std::vector<std::string> ProgramArguments(int argc, const char* const* argv) {
    return {argv, argv + argc};
}
