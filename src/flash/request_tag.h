#pragma once

#include <cstdint>
#include <string>

// What a complete tag (six bytes ending in ':') asks for; compared without regard to case.
enum class RequestKind {
    Parameters,
    Algorithm,
    Block,
    DeviceError,
    DeviceMessage,
    Success,
    Unsupported
};

RequestKind ClassifyTag(const uint8_t* tag);

// The algorithm suffix a tag beginning with "AL" sets: "509" for "ALGRM:", else the three
// characters after "AL" as received.
std::string AlgorithmSuffix(const uint8_t* tag);

// True when a suffix can only rename a file, never point elsewhere (no path separator,
// no zero byte).
bool IsPlainSuffix(const std::string& suffix);

// The block number of a "BL" tag: the characters after "BL" read as the C library reads a
// decimal number (leading blanks, a sign, digits up to the first other character; 0 when
// there are none).
long BlockNumber(const uint8_t* tag);
