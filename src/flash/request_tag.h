#pragma once

#include <cstdint>
#include <optional>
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

// The block number of a "BL" tag: the three characters after "BL" read as a decimal number,
// with leading blanks and a '+' allowed ("BL000:", "BL 42:", "BL+12:"). Nothing when they are
// anything else ("BLabc:", "BL1x2:", "BL-01:", line noise): such a request names no block, and
// answering it with block 0 would put the wrong data where the device expects another block.
std::optional<long> BlockNumber(const uint8_t* tag);
