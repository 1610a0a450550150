/*
 * Classifies a six-byte device request tag and reads what it carries: the algorithm suffix,
 * whether a suffix is a plain name, and a block number. Every function reads the tag bytes
 * directly, so the caller must pass at least six readable bytes. Matching ignores case.
 */
#include "flash/request_tag.h"

#include <cctype>
#include <string_view>

namespace {

constexpr size_t kTagLength = 6;
constexpr size_t kSuffixStart = 2;
constexpr size_t kSuffixLength = 3;
constexpr const char* kDefaultAlgorithmSuffix = "509";

bool StartsWithNoCase(const uint8_t* tag, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        // Both sides go through toupper, so "parms:" and "PARMS:" match. Tag bytes are uint8_t, so
        // toupper only sees values 0 to 255.
        if (std::toupper(tag[i]) != std::toupper(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    return true;
}

bool IsTag(const uint8_t* tag, std::string_view text) {
    return text.size() == kTagLength && StartsWithNoCase(tag, text);
}

}  // namespace

RequestKind ClassifyTag(const uint8_t* tag) {
    if (IsTag(tag, "PARMS:")) return RequestKind::Parameters;
    // This test runs before "BL" and the remaining fixed tags, so any tag starting with "AL"
    // except "ALLOK:" is an algorithm request. "ALLOK:" falls through to Success.
    if (StartsWithNoCase(tag, "AL") && !IsTag(tag, "ALLOK:")) return RequestKind::Algorithm;
    if (StartsWithNoCase(tag, "BL")) return RequestKind::Block;
    if (IsTag(tag, "ERROR:")) return RequestKind::DeviceError;
    if (IsTag(tag, "MESSG:")) return RequestKind::DeviceMessage;
    if (IsTag(tag, "ALLOK:")) return RequestKind::Success;
    return RequestKind::Unsupported;
}

std::string AlgorithmSuffix(const uint8_t* tag) {
    if (IsTag(tag, "ALGRM:")) return kDefaultAlgorithmSuffix;
    return std::string(tag + kSuffixStart, tag + kSuffixStart + kSuffixLength);
}

bool IsPlainSuffix(const std::string& suffix) {
    // The explicit length 3 keeps the zero byte in the set. A plain literal would end the set at
    // that byte.
    return suffix.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
}

std::optional<long> BlockNumber(const uint8_t* tag) {
    const uint8_t* at = tag + kSuffixStart;
    const uint8_t* end = tag + kSuffixStart + kSuffixLength;
    while (at < end && *at == ' ') ++at;
    // Only one sign is taken after the blanks. "BL+12:" gives 12 and "BL   :" gives nothing. "BL 4
    // :" also gives nothing, because the trailing blank is not a digit.
    if (at < end && *at == '+') ++at;
    if (at == end) return std::nullopt;
    long number = 0;
    for (; at < end; ++at) {
        if (!std::isdigit(*at)) return std::nullopt;
        number = number * 10 + (*at - '0');
    }
    return number;
}
