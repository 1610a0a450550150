/*
 * Builds each attempt's id from 16 random bytes, taken from the kernel's random source or, when
 * that fails, the standard library's. It then sets the version and variant bits of a random UUID
 * and writes the bytes as lowercase hex in 8-4-4-4-12 groups.
 */
#include "line/system/attempt_id.h"

#include <sys/random.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <random>

namespace {

std::array<uint8_t, 16> RandomBytes() {
    std::array<uint8_t, 16> bytes{};
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
        // A failed or empty read ends the loop, and the fallback below then refills all 16 bytes,
        // not only the missing ones.
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    if (got < bytes.size()) {  // no kernel source: the library's is still unique enough here
        std::random_device device;
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(device());
    }
    return bytes;
}

}  // namespace

std::string NewAttemptId() {
    std::array<uint8_t, 16> b = RandomBytes();
    b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // the RFC 4122 variant
    char text[40];
    std::snprintf(text, sizeof text,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return text;
}
