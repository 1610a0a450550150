/*
 * Checks device text conversion: CR, LF and CR LF each break a line, tabs become blanks, other
 * controls become '?', and bytes that are not valid UTF-8 are escaped.
 */
#include "ui/shown_text.h"

#include <gtest/gtest.h>

#include <string>

// Device text as boxes show it in every front end.
TEST(ShownTextTest, LineEndsBreakLinesAndOtherControlsAreMarked) {
    const struct {
        std::string device;
        std::string shown;
    } cases[] = {
        {"Algorithm started\r\nMESSG:", "Algorithm started\nMESSG:"},
        {"a\rb\nc\n\rd", "a\nb\nc\n\nd"},
        {"tab\there", "tab here"},
        {"bell\a esc\x1b[2J del\x7f", "bell? esc?[2J del?"},
        {"\xe4nd \xc3\xa4", "\\xE4nd \xc3\xa4"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ShownLines(c.device), c.shown) << c.device;
    // The single-line form breaks no line, so the CR and the LF each become '?'.
    EXPECT_EQ(ShownLine("a\r\nb"), "a??b");
}
