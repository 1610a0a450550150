/*
 * Reads the program's settings once through CSettingsFile into fields that start at built-in
 * defaults. It then checks the file's outline for a missing section or unknown keys, suggesting
 * the nearest known key by a case-blind edit distance. The BaudRate text is kept as written so
 * BaudRateReading can explain how atoi-style parsing turned it into a number. Port names resolve
 * through ResolvePortPath using the COM1 to COM10 keys, and only the algorithm name is read again
 * later.
 */
#include "platform/program_settings.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/path_text.h"
#include "platform/port_path.h"

namespace {

constexpr size_t kValueBufferSize = 1024;          // values up to 1023 characters
constexpr size_t kAlgorithmAgainBufferSize = 512;  // the request's re-read: up to 511

// atoi's reading: leading blanks, a sign, decimal digits; 0 when there are none, and 0 for
// a number no int holds.
int ParseBaudRate(const std::string& text) {
    // long long: a long has only 32 bits on some systems (Windows), where strtol would clamp.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    // strtoll clamps an overflow to its own limit, which also lies outside int32, so any
    // out-of-range number reads as 0: "99999999999" gives 0, while "-5" gives -5.
    if (value > INT32_MAX || value < INT32_MIN) return 0;
    return static_cast<int>(value);
}

// Why text reads as value, when that is not plain to see: atoi's reading explained.
std::string HowRead(const std::string& text, int value) {
    // Traced on "  +12x": start is 2 at the sign, digits is 3 because one sign is skipped, and end
    // is 5 at 'x', so the note says only the leading number counts.
    const size_t start = std::min(text.find_first_not_of(" \t"), text.size());
    const size_t digits = text.find_first_not_of("+-", start) == start + 1 ? start + 1 : start;
    const size_t end = std::min(text.find_first_not_of("0123456789", digits), text.size());
    if (end == digits) return ": a value that does not begin with a number reads as 0";
    // A zero result with a non-zero digit among the digits can only mean overflow: "0000" gets no
    // note, while "99999999999" gets the too-large note.
    if (value == 0 && text.find_first_not_of('0', digits) < end) {
        return ": a number too large for the setting reads as 0";
    }
    if (end < text.size()) return ": only the number at its beginning counts";
    return {};
}

std::string ComKey(int number) { return "COM" + std::to_string(number); }

constexpr const char* kKnownKeys[] = {"Algorithm", "Image", "BlockSize", "BaseAddress", "BaudRate"};
// A key this far from every known one is not taken for a misspelling of one.
constexpr size_t kMostEdits = 3;

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Letters to change, add or drop to make one name the other, without regard to case.
size_t Edits(const std::string& a, const std::string& b) {
    // Levenshtein distance kept in one row: row[j] holds the cost of a's first i letters against
    // b's first j, and diagonal carries the previous row's row[j-1]. Example: "Baudrate" against
    // "BaudRate" is 0, and "BlokSize" against "BlockSize" is 1.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            const size_t change = diagonal + (Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1);
            row[j] = std::min({above + 1, row[j - 1] + 1, change});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::vector<std::string> KnownKeys() {
    std::vector<std::string> keys(std::begin(kKnownKeys), std::end(kKnownKeys));
    // Gives the five named keys followed by COM1 to COM10, and min_element breaks ties in this
    // order.
    for (int number = 1; number <= CProgramSettings::kComPortCount; ++number) {
        keys.push_back(ComKey(number));
    }
    return keys;
}

using Warnings = std::vector<CProgramSettings::Warning>;

Warnings OutlineWarnings(const SettingsOutline& outline, const std::string& path,
                         const std::string& section) {
    Warnings warnings;
    // An unreadable file gives no warnings, and a missing section gives just that one warning,
    // because its keys are then not checked.
    if (!outline.readable) return warnings;
    if (!outline.hasOwnSection) {
        std::string found;
        for (const std::string& name : outline.sections) {
            // Example: sections a and b give "[a], [b]".
            found += (found.empty() ? "" : ", ") + ("[" + name + "]");
        }
        warnings.push_back({"settings_section_missing",
                            "The settings file " + path + " has no section [" + section + "] (" +
                                (found.empty() ? "it has no section at all" : "it has " + found) +
                                "), so every setting takes its default."});
        return warnings;
    }
    const std::vector<std::string> known = KnownKeys();
    for (const std::string& key : outline.keys) {
        // Distance 0 is a case-blind match, so baudrate counts as known and draws no warning.
        const bool isKnown = std::any_of(known.begin(), known.end(),
                                         [&](const std::string& k) { return Edits(k, key) == 0; });
        if (isKnown) continue;
        std::string text = "The settings file " + path + " sets " + key +
                           ", which the program does not know, so it is ignored";
        // min_element keeps the first of equally near keys, so a tie goes to the earlier entry in
        // KnownKeys.
        const auto nearest = std::min_element(known.begin(), known.end(),
                                              [&](const std::string& x, const std::string& y) {
                                                  return Edits(x, key) < Edits(y, key);
                                              });
        // More than three edits gives no suggestion, and the text then ends with a full stop
        // instead of a question mark.
        if (Edits(*nearest, key) <= kMostEdits) text += ": did you mean " + *nearest + "?";
        warnings.push_back({"settings_key_unknown", text + (text.back() == '?' ? "" : ".")});
    }
    return warnings;
}

}  // namespace

CProgramSettings::CProgramSettings(std::string appName)
    : m_file(std::move(appName)), m_filePath(m_file.Path()) {}

CProgramSettings CProgramSettings::Read(std::string appName) {
    CProgramSettings settings(std::move(appName));
    const CSettingsFile& file = settings.m_file;
    settings.m_ignored = file.Ignored();
    std::error_code error;
    // An error from exists leaves m_fileMissing false, so a file is reported missing only when it
    // is surely absent.
    settings.m_fileMissing =
        !std::filesystem::exists(PathFromText(settings.m_filePath), error) && !error;
    settings.m_algorithmFile = file.GetString("Algorithm", kDefaultAlgorithmFile, kValueBufferSize);
    settings.m_imageFile = file.GetString("Image", kDefaultImageFile, kValueBufferSize);
    settings.m_blockSize = file.GetInt("BlockSize", kDefaultBlockSize);
    settings.m_baseAddress = file.GetInt("BaseAddress", kDefaultBaseAddress);
    // The text is kept so BaudRateReading can quote it; a missing key parses the default's decimal
    // form, giving 38400.
    settings.m_baudRateText = file.Find("BaudRate", kValueBufferSize);
    settings.m_baudRate =
        ParseBaudRate(settings.m_baudRateText.value_or(std::to_string(kDefaultBaudRate)));
    for (int number = 1; number <= kComPortCount; ++number) {
        // Key COMn fills slot n-1, and an absent key leaves that name empty.
        settings.m_comDevices[static_cast<size_t>(number - 1)] =
            file.GetString(ComKey(number), "", kValueBufferSize);
    }
    settings.m_warnings = OutlineWarnings(file.Outline(), settings.m_filePath, file.AppName());
    return settings;
}

std::string CProgramSettings::BaudRateReading() const {
    if (!m_baudRateText) {
        return "BaudRate is not set in " + m_filePath + ", so the default " +
               std::to_string(kDefaultBaudRate) + " is used";
    }
    return "the setting BaudRate=" + *m_baudRateText + " in " + m_filePath + " is read as " +
           std::to_string(m_baudRate) + HowRead(*m_baudRateText, m_baudRate);
}

std::string CProgramSettings::ComDevice(int number) const {
    if (number < 1 || number > kComPortCount) return {};
    return m_comDevices[static_cast<size_t>(number - 1)];
}

std::string CProgramSettings::PortDevicePath(const std::string& portName) const {
    return ResolvePortPath(portName, [this](const std::string& key) -> std::optional<std::string> {
        // key is "COM" and a number; numbers past COM10 have no setting.
        const long number = std::strtol(key.c_str() + 3, nullptr, 10);
        const std::string device =
            number > 0 && number <= kComPortCount ? ComDevice(static_cast<int>(number)) : "";
        if (device.empty()) return std::nullopt;
        return device;
    });
}

std::string CProgramSettings::ReadAlgorithmFileAgain(const std::string& startupValue) const {
    return m_file.GetString("Algorithm", startupValue, kAlgorithmAgainBufferSize);
}
