/*
 * Produces a reproducible byte sequence from a 32-bit linear congruential generator and can write
 * it to a file, so equal size and seed give equal bytes.
 */
#include "byte_pattern.h"

#include <fstream>

std::vector<uint8_t> PatternBytes(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    uint32_t state = seed;
    for (uint8_t& b : bytes) {
        state = state * 1664525u + 1013904223u;  // a linear congruential step
        // Only the top byte of the state is kept, since its bits vary far more from step to step
        // than the low ones.
        b = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

void WritePatternFile(const std::string& path, size_t size, uint32_t seed) {
    const std::vector<uint8_t> bytes = PatternBytes(size, seed);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}
