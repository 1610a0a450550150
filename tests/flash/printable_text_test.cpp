#include "flash/printable_text.h"

#include <gtest/gtest.h>

#include <string>

TEST(PrintableText, KeepsTextAndValidUtf8AndEscapesEverythingElse) {
    const struct {
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"Erasing...\r\n\tdone", "Erasing...\r\n\tdone"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\xA7", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\xA7"},
        {"\x1B[2J", "\\x1B[2J"},              // a terminal command
        {std::string("a\0b", 3), "a\\x00b"},  // a zero byte
        {"\x7F", "\\x7F"},                    // delete
        {"\xE9t\xE9", "\\xE9t\\xE9"},         // 8-bit text that is not UTF-8
        {"\xC2\x9B"
         "1m",
         "\\xC2\\x9B1m"},                              // a C1 control written as UTF-8
        {"\xC0\xAF", "\\xC0\\xAF"},                    // an overlong '/'
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // a surrogate
        {"\xE2\x82", "\\xE2\\x82"},                    // a sequence cut short
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // past U+10FFFF
    };
    for (const auto& c : cases) EXPECT_EQ(PrintableText(c.bytes), c.shown) << c.shown;
}

TEST(PrintableText, OneLineTextEscapesTabsAndLineEndsToo) {
    EXPECT_EQ(PrintableLine("a\tb\r\nc\x1B[2J\xC3\xA9"), "a\\x09b\\x0D\\x0Ac\\x1B[2J\xC3\xA9");
}
