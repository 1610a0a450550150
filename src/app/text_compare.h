#pragma once

#include <string_view>

// Compares two 8-bit texts with ASCII letters taken as equal in either case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
