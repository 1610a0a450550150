#pragma once

#include <string>

// Where the device's three-character suffix goes in a file name from the settings: before the
// first dot, or at the end when there is none (flash.bin -> flash509.bin, flash -> flash509).
struct SuffixSplit {
    std::string before;  // up to the first dot
    std::string after;   // from the first dot on; empty without one
};

SuffixSplit SplitForSuffix(const std::string& name);

// name with suffix in its place; an empty suffix leaves it as it is.
std::string WithSuffix(const std::string& name, const std::string& suffix);
