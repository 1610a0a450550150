#pragma once
// Which orvaneflash the launcher runs.

#include <string>

// given when not empty (it must be an executable file); else "orvaneflash" in the launcher's
// own folder; else the first on PATH. Returns an absolute path, or "" with *error set.
std::string FindFlashProgram(const std::string& given, std::string* error);
