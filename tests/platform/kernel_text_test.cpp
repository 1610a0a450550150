// Numbers and names from sysfs, /proc and lock files: what parses, and what is no number.
#include "platform/posix/kernel_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// As the cases show, a 0x or 0X prefix reads hexadecimal and a leading 0 reads octal, so "08" is
// refused. Blanks and a newline around the number are allowed. A value past UINT64_MAX, a sign, an
// inner blank, a bare prefix or empty text give no value.
TEST(KernelText, SysfsNumbersParseOnlyWhenWholeAndInRange) {
    const struct {
        std::string text;
        std::optional<uint64_t> value;
    } cases[] = {
        {"4\n", 4},
        {"0x3F8\n", 0x3F8},
        {"0X3f8", 0x3F8},
        {"010", 8},
        {"0", 0},
        {"  18446744073709551615 ", UINT64_MAX},
        {"18446744073709551616", std::nullopt},  // one past the largest
        {"99999999999999999999999", std::nullopt},
        {"0x", std::nullopt},
        {"08", std::nullopt},
        {"-1", std::nullopt},
        {"4 5", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(SysfsNumber(c.text), c.value) << c.text;
}

// Leading blanks and a trailing newline are accepted. Zero, either sign, trailing letters and
// anything above 2147483647, the largest 32-bit pid_t, give no pid.
TEST(KernelText, ProcessIdsArePositiveAndFitAPid) {
    const struct {
        std::string text;
        std::optional<pid_t> pid;
    } cases[] = {
        {"      1234\n", 1234},
        {"1", 1},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"0", std::nullopt},
        {"-5", std::nullopt},
        {"+5", std::nullopt},
        {"12a", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ProcessIdText(c.text), c.pid) << c.text;
}

TEST(KernelText, LockTableLinesNameHolderAndFileWaitersAndBrokenLinesNothing) {
    // The device field 08:1f is read as hexadecimal major and minor, giving 8 and 0x1F, while the
    // pid 1234 and the inode 5678 are decimal.
    const auto entry = ParseLockTableLine("1: FLOCK  ADVISORY  WRITE 1234 08:1f:5678 0 EOF");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->kind, "FLOCK");
    EXPECT_EQ(entry->pid, 1234);
    EXPECT_EQ(entry->deviceMajor, 8u);
    EXPECT_EQ(entry->deviceMinor, 0x1Fu);
    EXPECT_EQ(entry->inode, 5678u);
    // A line with "->" is refused, as are a pid or inode too large, a device major too large and
    // lines cut short before their fields end.
    for (const char* line : {
             "1: -> FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF",
             "1: FLOCK  ADVISORY  WRITE 99999999999999999999 08:01:5678 0 EOF",
             "1: FLOCK  ADVISORY  WRITE 1234 08:01:99999999999999999999999 0 EOF",
             "1: FLOCK  ADVISORY  WRITE 1234 fffffffff:01:5 0 EOF",
             "1: FLOCK  ADVISORY  WRITE 1234 08:01",
             "1: FLOCK",
             "",
         }) {
        EXPECT_FALSE(ParseLockTableLine(line).has_value()) << line;
    }
}

// Digit runs compare by value even past 64 bits, a name without digits comes before the same name
// with them, and a trailing letter after the number sorts later.
TEST(KernelText, DeviceNamesSortNaturallyWhateverTheirDigits) {
    const std::vector<std::string> sorted = {
        "rfcomm0",
        "ttyACM0",
        "ttyS",
        "ttyS02",
        "ttyS2",
        "ttyS10",
        "ttyS99999999999999999999",
        "ttyS100000000000000000000",
        "ttyUSB1",
        "ttyUSB1a",
    };
    // Sorting the reversed list must give back the listed order, so the comparison alone decides
    // it.
    std::vector<std::string> names(sorted.rbegin(), sorted.rend());
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return DeviceNameBefore(a, b); });
    EXPECT_EQ(names, sorted);
    // std::sort needs a strict weak order: no name may come before itself.
    for (const std::string& name : sorted) EXPECT_FALSE(DeviceNameBefore(name, name)) << name;
}

}  // namespace
