/*
 * Splits a name at its first dot and puts a suffix there, so data.v2.bin with 509 becomes
 * data509.v2.bin.
 */
#include "flash/suffixed_name.h"

SuffixSplit SplitForSuffix(const std::string& name) {
    const size_t dot = name.find('.');
    return {name.substr(0, dot), dot == std::string::npos ? std::string() : name.substr(dot)};
}

std::string WithSuffix(const std::string& name, const std::string& suffix) {
    const SuffixSplit split = SplitForSuffix(name);
    return split.before + suffix + split.after;
}
