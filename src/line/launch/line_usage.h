#pragma once

#include <string>

// What --help prints.
std::string LineUsageText();
// What --version prints.
std::string LineVersionText();
