// The device's output as diagnostic lines: split where the device ends a line, cut where it
// never does, escaped like all device text.
#include "flash/device_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds the bytes one at a time and collects every line the callback receives. Flush is called
// only when asked, to release an unfinished line.
std::vector<std::string> LinesOf(const std::string& bytes, bool flushAtEnd) {
    std::vector<std::string> lines;
    CDeviceLines device([&](std::string_view line) { lines.emplace_back(line); });
    for (const char c : bytes) device.Add(static_cast<uint8_t>(c));
    if (flushAtEnd) device.Flush();
    return lines;
}

TEST(DeviceLines, SplitAtLineEndsEscapedAndBoundedInLength) {
    const std::string p = "Resulting String:";
    // Twice the limit plus 5 bytes, with no line end, comes out as two full-length parts and then,
    // after the flush, the remaining 5 bytes.
    const std::string longLine(2 * CDeviceLines::kMaxLineBytes + 5, 'x');
    const struct {
        const char* name;
        std::string bytes;
        bool flushAtEnd;
        std::vector<std::string> lines;
    } cases[] = {
        {"line ends of every kind, empty lines dropped",
         "Erasing ... done\r\n\r\nTarnwick\rready\n",
         false,
         {p + "Erasing ... done", p + "Tarnwick", p + "ready"}},
        {"a tag without a line end waits for the flush", "MESSG:", false, {}},
        {"the flush shows it", "MESSG:", true, {p + "MESSG:"}},
        {"terminal commands and bytes that are not UTF-8",
         "\x1b]0;x\x07\xff\xc3\xa9\t\r",
         false,
         {p + "\\x1B]0;x\\x07\\xFF\xc3\xa9\\x09"}},
        {"a line that never ends comes in parts",
         longLine,
         true,
         {p + std::string(CDeviceLines::kMaxLineBytes, 'x'),
          p + std::string(CDeviceLines::kMaxLineBytes, 'x'), p + "xxxxx"}},
    };
    // Each expected line carries the "Resulting String:" prefix. Control bytes and invalid UTF-8
    // appear as \xHH, while a valid two-byte UTF-8 sequence stays as it is.
    for (const auto& c : cases) EXPECT_EQ(LinesOf(c.bytes, c.flushAtEnd), c.lines) << c.name;
}

}  // namespace
