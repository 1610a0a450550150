/*
 * Turns kernel text into values without throwing. Every number here goes through WholeNumber,
 * which accepts text only when from_chars consumes all of it, so trailing junk or overflow gives
 * an empty optional. Lock table lines are split on blanks by NextField, which advances a view in
 * place. Device names are ordered by walking both names together and comparing their digit runs by
 * value.
 */
#include "platform/posix/kernel_text.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace {

constexpr std::string_view kBlanks = " \t\r\n";

std::string_view Trimmed(std::string_view text) {
    const size_t begin = text.find_first_not_of(kBlanks);
    if (begin == std::string_view::npos) return {};
    // begin found a non-blank, so find_last_not_of cannot be npos here: "  4\n" gives "4".
    return text.substr(begin, text.find_last_not_of(kBlanks) - begin + 1);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The whole of text as a number in base; empty when anything is left over or it overflows.
template <typename Number>
std::optional<Number> WholeNumber(std::string_view text, int base) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    // stop != end rejects text such as "12x", and a value too large for Number comes back as
    // result_out_of_range.
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

// The next field of a line split on blanks; empty at the end.
std::string_view NextField(std::string_view& line) {
    const size_t begin = line.find_first_not_of(kBlanks);
    if (begin == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(begin);
    // find_first_of gives npos when the field runs to the end of the line; min clamps that to the
    // line's length.
    const size_t end = std::min(line.find_first_of(kBlanks), line.size());
    const std::string_view field = line.substr(0, end);
    line.remove_prefix(end);
    return field;
}

// "08:01:5678": major and minor in hexadecimal, then the inode in decimal.
bool ParseFileId(std::string_view field, LockTableEntry& entry) {
    const size_t first = field.find(':');
    const size_t second = field.find(':', first == std::string_view::npos ? 0 : first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) return false;
    const auto major = WholeNumber<unsigned int>(field.substr(0, first), 16);
    const auto minor = WholeNumber<unsigned int>(field.substr(first + 1, second - first - 1), 16);
    // A field such as "fd:10:99" gives major 253 and minor 16, because both are read as
    // hexadecimal.
    const auto inode = WholeNumber<uint64_t>(field.substr(second + 1), 10);
    if (!major || !minor || !inode) return false;
    entry.deviceMajor = *major;
    entry.deviceMinor = *minor;
    entry.inode = *inode;
    return true;
}

// Compares two runs of digits by the value they write, without converting them.
int CompareDigitRuns(std::string_view a, std::string_view b) {
    const auto significant = [](std::string_view run) {
        const size_t first = run.find_first_not_of('0');
        // A run of zeros alone becomes empty, so "000" and "0" compare equal.
        return first == std::string_view::npos ? std::string_view() : run.substr(first);
    };
    a = significant(a);
    b = significant(b);
    // Without leading zeros, the longer run is the larger number: "0010" against "9" becomes "10"
    // against "9", which gives 1.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

size_t DigitRunLength(std::string_view text, size_t from) {
    size_t end = from;
    while (end < text.size() && IsDigit(text[end])) ++end;
    return end - from;
}

}  // namespace

std::optional<uint64_t> SysfsNumber(std::string_view text) {
    text = Trimmed(text);
    if (text.starts_with("0x") || text.starts_with("0X")) {
        return WholeNumber<uint64_t>(text.substr(2), 16);
    }
    // A leading 0 followed by more digits means octal, so "010" is 8; a lone "0" falls through to
    // decimal.
    if (text.size() > 1 && text.front() == '0') return WholeNumber<uint64_t>(text.substr(1), 8);
    return WholeNumber<uint64_t>(text, 10);
}

std::optional<pid_t> ProcessIdText(std::string_view text) {
    text = Trimmed(text);
    // from_chars takes a minus sign; a process id has none.
    if (text.empty() || !IsDigit(text.front())) return std::nullopt;
    const std::optional<pid_t> pid = WholeNumber<pid_t>(text, 10);
    // Zero gets through from_chars but is not accepted as a process id.
    if (!pid || *pid <= 0) return std::nullopt;
    return pid;
}

std::optional<LockTableEntry> ParseLockTableLine(std::string_view line) {
    // Each NextField call takes one field off the front of line, so these calls must follow the
    // table's column order.
    NextField(line);  // the lock's number
    LockTableEntry entry;
    entry.kind = NextField(line);
    if (entry.kind.empty() || entry.kind == "->") return std::nullopt;
    NextField(line);  // ADVISORY or MANDATORY
    NextField(line);  // READ or WRITE
    const std::optional<pid_t> pid = ProcessIdText(NextField(line));
    // The pid and the file id are the fifth and sixth fields, "1234" and "08:01:5678" in the
    // header's example.
    if (!pid || !ParseFileId(NextField(line), entry)) return std::nullopt;
    entry.pid = *pid;
    return entry;
}

bool DeviceNameBefore(std::string_view a, std::string_view b) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const size_t aRun = DigitRunLength(a, i);
        const size_t bRun = DigitRunLength(b, j);
        // Runs are compared by value only when both sides are at a digit; a digit against a letter
        // falls through to the byte comparison below.
        if (aRun > 0 && bRun > 0) {
            const int order = CompareDigitRuns(a.substr(i, aRun), b.substr(j, bRun));
            if (order != 0) return order < 0;
            i += aRun;
            j += bRun;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    // One name ran out first, so the shorter one sorts first: "ttyS" comes before "ttyS0".
    if ((i < a.size()) != (j < b.size())) return j < b.size();
    return a < b;  // the same in value ("ttyS01", "ttyS1"): still an order
}
