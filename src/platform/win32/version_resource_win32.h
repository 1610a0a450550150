#pragma once
// The version resource of the program's own file, looked up by path with the system's
// version API. (No system header here: platform/user_language.h, which its users include
// too, declares a function of the same name as one of the system's.)

#include <optional>
#include <string>

// The value at path ("\\VarFileInfo\\Translation", "\\StringFileInfo\\040904B0\\FileVersion")
// in the version resource, number 1, of the module that holds the program's resources: the
// raw bytes for the translation list, the text up to its end for a string; nullopt when the
// resource or the path is missing.
std::optional<std::string> QueryProgramVersionResource(const std::string& path);
