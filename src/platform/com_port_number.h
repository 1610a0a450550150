#pragma once

#include <string>

// n of "COMn" (any case, n from 1), or 0 for any other name.
unsigned long ComPortNumber(const std::string& name);
