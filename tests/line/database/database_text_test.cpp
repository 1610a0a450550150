// Text as the shared database takes it: only valid UTF-8, the rest escaped.
#include "line/database/database_text.h"

#include <gtest/gtest.h>

namespace {

TEST(DatabaseText, KeepsValidUtf8AndEscapesEveryOtherByte) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/dev/serial/by-path/pci-0:1.2", "/dev/serial/by-path/pci-0:1.2"},
        {"Prüfplatz \xE2\x82\xAC \xF0\x9F\x94\xA7", "Prüfplatz \xE2\x82\xAC \xF0\x9F\x94\xA7"},
        {"tab\there\r\n", "tab\there\r\n"},  // valid, and the server takes it
        {"slot-\xFF", "slot-\\xFF"},
        {"latin1 M\xFCller", "latin1 M\\xFCller"},
        {"cut \xE2\x82", "cut \\xE2\\x82"},            // a sequence cut short
        {"overlong \xC0\xAF", "overlong \\xC0\\xAF"},  // '/' in two bytes
        {"surrogate \xED\xA0\x80", "surrogate \\xED\\xA0\\x80"},
        {"past U+10FFFF \xF4\x90\x80\x80", "past U+10FFFF \\xF4\\x90\\x80\\x80"},
        {std::string("nul\0end", 7), "nul\\x00end"},
    };
    for (const auto& [bytes, sent] : cases) EXPECT_EQ(DatabaseText(bytes), sent) << bytes;
}

}  // namespace
