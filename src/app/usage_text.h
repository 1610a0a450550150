#pragma once
// What "--help" and "--version" print.

#include <string>

#include "platform/help_dialect.h"

// The version of the program, as its window shows it.
std::string ProgramVersion();

// appName is the name the program was started by.
// In this system's dialect.
std::string UsageText(const std::string& appName);
std::string UsageText(const std::string& appName, HelpDialect dialect);
std::string VersionText(const std::string& appName);
