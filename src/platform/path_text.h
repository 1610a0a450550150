#pragma once
// Paths are kept as UTF-8 text everywhere above this layer. The system's file calls want its
// own form: on POSIX systems the same bytes, on Windows UTF-16 (the narrow calls there read
// text in the user's code page and miss every name with other letters).

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

std::filesystem::path PathFromText(const std::string& text);
std::string TextOfPath(const std::filesystem::path& path);

// fopen for reading in binary, errno set when it fails.
std::FILE* OpenForReading(const std::string& path);

// The program's arguments as UTF-8 text (argv as main received it on POSIX systems).
std::vector<std::string> ProgramArguments(int argc, const char* const* argv);
