/*
 * Returns a copy of text with its letters lowered.
 */
#include "platform/ascii_text.h"

#include <algorithm>
#include <cctype>

std::string AsciiLower(std::string text) {
    // Each byte passes as unsigned char, because tolower of a negative char value is undefined.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}
