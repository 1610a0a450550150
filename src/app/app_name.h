#pragma once

#include <string>
#include <string_view>

// The application name: the executable's file name without directory and extension
// ("/usr/bin/Other.EXE" gives "Other"). Falls back to the program's own name when the
// path has no file name.
std::string AppNameFromPath(std::string_view executablePath);
