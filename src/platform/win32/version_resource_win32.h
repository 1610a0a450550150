#pragma once
// The version resource of the program's own file, looked up by path with the system's
// version API.

#include <optional>
#include <string>

// The value at path ("\\VarFileInfo\\Translation", "\\StringFileInfo\\040904B0\\FileVersion")
// in the version resource, number 1, of the module that holds the program's resources: the
// raw bytes for the translation list, the text up to its end for a string; nullopt when the
// resource or the path is missing.
std::optional<std::string> QueryProgramVersionResource(const std::string& path);
