#pragma once
// Calls the system: what a launch records of the machine it runs on.

#include <string>
#include <vector>

// The machine's name, or "localhost" when it has none.
std::string HostName();
// The working directory, or empty when it cannot be read.
std::string CurrentDirectory();
// This process's environment, one "NAME=value" each.
std::vector<std::string> ProcessEnvironment();
