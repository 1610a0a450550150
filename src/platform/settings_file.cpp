#include "platform/settings_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/path_text.h"

namespace {

std::string Trim(const std::string& text) {
    const auto isBlank = [](unsigned char c) { return std::isspace(c) != 0; };
    auto first = std::find_if_not(text.begin(), text.end(), isBlank);
    auto last = std::find_if_not(text.rbegin(), text.rend(), isBlank).base();
    return first < last ? std::string(first, last) : std::string();
}

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// A value wrapped in a pair of equal quotes (" or ') is read without them.
std::string WithoutQuotes(std::string value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// A settings file is small; what lies past these limits is ignored rather than read into
// memory (a 1 GiB line, or a path that names /dev/zero).
constexpr size_t kMaxLineLength = 4096;
constexpr size_t kMaxFileBytes = size_t{1024} * 1024;

// Only a regular file is read: a FIFO would block start-up, a device never end.
bool IsReadableKind(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(PathFromText(path), error);
}

// The lines of a settings file, each at most kMaxLineLength characters, up to kMaxFileBytes.
class CBoundedLines {
  public:
    explicit CBoundedLines(const std::string& path)
        : m_file(PathFromText(path), std::ios::binary) {}

    // The next line (without its end); a longer one is skipped and counted. False at the end.
    bool Next(std::string& line) {
        for (;;) {
            line.clear();
            bool overlong = false;
            int c = 0;
            while ((c = TakeCharacter()) != EOF && c != '\n') {
                if (line.size() < kMaxLineLength) {
                    line += static_cast<char>(c);
                } else {
                    overlong = true;
                }
            }
            if (c == EOF && line.empty() && !overlong) return false;
            if (!overlong) return true;
            ++m_overlongLines;
        }
    }
    int OverlongLines() const { return m_overlongLines; }
    bool CutShort() const { return m_cutShort; }

  private:
    int TakeCharacter() {
        if (m_taken >= kMaxFileBytes) {
            m_cutShort = m_file.peek() != EOF;
            return EOF;
        }
        const int c = m_file.get();
        if (c != EOF) ++m_taken;
        return c;
    }

    std::ifstream m_file;
    size_t m_taken = 0;
    int m_overlongLines = 0;
    bool m_cutShort = false;
};

// The first value of key in the first section named section, as profile readers find it.
std::optional<std::string> FindValue(const std::string& path, const std::string& section,
                                     const std::string& key) {
    if (!IsReadableKind(path)) return std::nullopt;
    CBoundedLines lines(path);
    bool inSection = false;
    std::string line;
    while (lines.Next(line)) {
        const std::string text = Trim(line);
        if (text.empty() || text[0] == ';') continue;
        if (text[0] == '[') {
            const auto close = text.find(']');
            if (inSection) return std::nullopt;  // only the first matching section counts
            inSection =
                close != std::string::npos && SameName(Trim(text.substr(1, close - 1)), section);
            continue;
        }
        if (!inSection) continue;
        const auto equals = text.find('=');
        if (equals == std::string::npos) continue;
        if (SameName(Trim(text.substr(0, equals)), key)) {
            return WithoutQuotes(Trim(text.substr(equals + 1)));
        }
    }
    return std::nullopt;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Optional sign, then digits up to the first other character; a prefix "0x", "0o" or "0b"
// (lower case only) selects base 16, 8 or 2, as the system's profile reader has it.
// Wraps like a 32-bit register rather than failing on overflow.
int32_t ParseProfileInt(const std::string& text) {
    size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    uint32_t base = 10;
    if (pos + 1 < text.size() && text[pos] == '0') {
        const char prefix = text[pos + 1];
        base = prefix == 'x' ? 16 : prefix == 'o' ? 8 : prefix == 'b' ? 2 : 10;
        if (base != 10) pos += 2;
    }
    uint32_t value = 0;
    for (; pos < text.size(); ++pos) {
        const int digit = HexDigit(text[pos]);
        if (digit < 0 || static_cast<uint32_t>(digit) >= base) break;
        value = value * base + static_cast<uint32_t>(digit);
    }
    return static_cast<int32_t>(negative ? 0u - value : value);
}

// What a caller's buffer of bufferSize characters holds of value, with its terminator.
std::string CutToBuffer(std::string value, size_t bufferSize) {
    if (bufferSize == 0) return {};
    if (value.size() > bufferSize - 1) value.resize(bufferSize - 1);
    return value;
}

}  // namespace

CSettingsFile::CSettingsFile(std::string appName) : m_appName(std::move(appName)) {}

std::string CSettingsFile::Path() const {
    std::error_code error;
    const std::filesystem::path directory = std::filesystem::current_path(error);
    return TextOfPath(directory / PathFromText(m_appName + ".INI"));
}

std::string CSettingsFile::GetString(const std::string& key, const std::string& def,
                                     size_t bufferSize) const {
    return Find(key, bufferSize).value_or(CutToBuffer(def, bufferSize));
}

std::optional<std::string> CSettingsFile::Find(const std::string& key, size_t bufferSize) const {
    std::optional<std::string> value = FindValue(Path(), m_appName, key);
    if (!value) return value;
    return CutToBuffer(*value, bufferSize);
}

std::string CSettingsFile::Ignored() const {
    const std::string path = Path();
    std::error_code error;
    if (!std::filesystem::exists(PathFromText(path), error)) return {};
    if (!IsReadableKind(path)) return "it is not a regular file, so none of it was read";
    CBoundedLines lines(path);
    std::string line;
    while (lines.Next(line)) {
    }
    std::string ignored;
    if (lines.OverlongLines() > 0) {
        ignored = std::to_string(lines.OverlongLines()) + " line(s) longer than " +
                  std::to_string(kMaxLineLength) + " characters were ignored";
    }
    if (lines.CutShort()) {
        if (!ignored.empty()) ignored += "; ";
        ignored +=
            "everything past its first " + std::to_string(kMaxFileBytes) + " bytes was ignored";
    }
    return ignored;
}

SettingsOutline CSettingsFile::Outline() const {
    SettingsOutline outline;
    const std::string path = Path();
    if (!IsReadableKind(path)) return outline;
    outline.readable = true;
    CBoundedLines lines(path);
    bool inOwn = false;
    std::string line;
    while (lines.Next(line)) {
        const std::string text = Trim(line);
        if (text.empty() || text[0] == ';') continue;
        if (text[0] == '[') {
            const auto close = text.find(']');
            const std::string name =
                Trim(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            outline.sections.push_back(name);
            // Only the first section of the program's name is read, as FindValue reads.
            inOwn =
                !outline.hasOwnSection && close != std::string::npos && SameName(name, m_appName);
            outline.hasOwnSection = outline.hasOwnSection || inOwn;
            continue;
        }
        const auto equals = text.find('=');
        if (inOwn && equals != std::string::npos)
            outline.keys.push_back(Trim(text.substr(0, equals)));
    }
    return outline;
}

int32_t CSettingsFile::GetInt(const std::string& key, int32_t def) const {
    const auto value = FindValue(Path(), m_appName, key);
    if (!value || value->empty()) return def;
    return ParseProfileInt(*value);
}
