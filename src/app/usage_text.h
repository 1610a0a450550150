#pragma once
// What "--help" and "--version" print.

#include <string>

// The version of the program, as its window shows it.
std::string ProgramVersion();

// appName is the name the program was started by.
std::string UsageText(const std::string& appName);
std::string VersionText(const std::string& appName);
