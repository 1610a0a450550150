#pragma once
// The version resource of the program's own file, where the system keeps one (Windows).

#include <functional>
#include <optional>
#include <string>

// Looks up the value at a path such as "\\VarFileInfo\\Translation": the raw bytes for the
// translation list, the text up to its end for a string
// ("\\StringFileInfo\\040904B0\\FileVersion"); nullopt when the resource or the path is missing.
using VersionResourceQuery = std::function<std::optional<std::string>(const std::string& path)>;

// The lookup in the version resource, number 1, of the module that holds the program's
// resources; empty where the system keeps no version resource in a program file.
VersionResourceQuery ProgramVersionResource();
