#pragma once
// Bytes that look random and are the same for the same seed: every value, control characters
// and 0xFF included, so that a transfer that drops or changes one is seen.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

std::vector<uint8_t> PatternBytes(size_t size, uint32_t seed);
// Writes PatternBytes(size, seed) to path, replacing what is there.
void WritePatternFile(const std::string& path, size_t size, uint32_t seed);
