/*
 * Splits --watch texts into a folder and a name pattern, and lists the current names that match.
 * It also parses --match vendor:product filters and applies them. Only the last path component may
 * hold wildcards, and names are tested with fnmatch within their folder.
 */
#include "line/devices/watch_patterns.h"

#include <fnmatch.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

#include "platform/ascii_text.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kIdDigits = 4;

bool IsUsbId(const std::string& text) {
    return text.size() == kIdDigits && std::all_of(text.begin(), text.end(), [](unsigned char c) {
               return std::isxdigit(c) != 0;
           });
}

}  // namespace

std::optional<WatchPattern> ParseWatchPattern(const std::string& text, std::string* error) {
    fs::path path = fs::absolute(fs::path(text)).lexically_normal();
    if (!path.has_filename()) path = path.parent_path() / "*";  // "dir/": every name in it
    const std::string folder = path.parent_path().string();
    if (folder.find_first_of("*?[") != std::string::npos) {
        *error = "--watch: the folder of " + text + " holds a wildcard; only names can have one";
        return std::nullopt;
    }
    return WatchPattern{folder, path.filename().string()};
}

std::vector<std::string> MatchingPaths(const std::vector<WatchPattern>& patterns) {
    std::set<std::string> found;
    for (const WatchPattern& pattern : patterns) {
        std::error_code error;
        for (fs::directory_iterator entry(pattern.folder, error), end; !error && entry != end;
             entry.increment(error)) {
            const std::string name = entry->path().filename().string();
            // FNM_PERIOD keeps wildcards from matching a leading '.', and exists drops links that
            // lead nowhere.
            if (fnmatch(pattern.name.c_str(), name.c_str(), FNM_PERIOD) != 0) continue;
            std::error_code gone;
            if (fs::exists(entry->path(), gone)) found.insert(entry->path().string());
        }
    }
    // The set removes duplicates from overlapping patterns and returns the paths sorted.
    return {found.begin(), found.end()};
}

std::optional<AdapterMatch> ParseAdapterMatch(const std::string& text) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return std::nullopt;
    // Both ids are lowercased, so "ABCD:00EF" equals "abcd:00ef". Each must be exactly four hex
    // digits, or the whole text is refused.
    AdapterMatch match{AsciiLower(text.substr(0, colon)), AsciiLower(text.substr(colon + 1))};
    if (!IsUsbId(match.vendorId) || !IsUsbId(match.productId)) return std::nullopt;
    return match;
}

bool AdapterMatches(const UsbIdentity& usb, const std::vector<AdapterMatch>& matches) {
    // With no filters every adapter matches, even one whose ids are empty.
    if (matches.empty()) return true;
    return std::any_of(matches.begin(), matches.end(), [&](const AdapterMatch& m) {
        return AsciiLower(usb.vendorId) == m.vendorId && AsciiLower(usb.productId) == m.productId;
    });
}
