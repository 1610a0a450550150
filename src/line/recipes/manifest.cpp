/*
 * Parses manifest text line by line: blank and '#' lines are skipped, 'name:' and 'version:' lines
 * set those fields, and every other line must be a sha256sum-style entry that ReadFileLine adds to
 * the map. A manifest is complete only with a name, a version and at least one file; the cache's
 * list files are read back with this same parser.
 */
#include "line/recipes/manifest.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "line/recipes/plain_name.h"
#include "platform/ascii_text.h"

namespace {

constexpr size_t kSha256HexDigits = 64;

// Strips spaces, tabs and carriage returns from both ends; an all-blank line becomes "".
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// "name: value" for key; nothing when the line is not that key's.
std::optional<std::string> KeyValue(const std::string& line, const std::string& key) {
    if (!line.starts_with(key + ":")) return std::nullopt;
    return Trimmed(line.substr(key.size() + 1));
}

// One "HASH  NAME" or "HASH *NAME" line into *manifest; why not, else "".
std::string ReadFileLine(const std::string& line, Manifest* manifest) {
    // Expected layout: 64 hex digits, a space, then a second space or '*', then the name from
    // index 66. For "<64 hex>  a.bin" the name is "a.bin".
    const std::string hash = line.substr(0, std::min(line.size(), kSha256HexDigits));
    if (!IsSha256Hex(hash) || line.size() < kSha256HexDigits + 2 || line[kSha256HexDigits] != ' ' ||
        (line[kSha256HexDigits + 1] != ' ' && line[kSha256HexDigits + 1] != '*')) {
        return "expected 'name:', 'version:' or a SHA-256, two spaces and a file name";
    }
    std::string name = line.substr(kSha256HexDigits + 2);
    // Only a trailing CR is dropped, so a file with CRLF endings still gives the plain name.
    if (!name.empty() && name.back() == '\r') name.pop_back();
    const std::string problem = PlainNameProblem(name);
    if (!problem.empty()) return problem + " (a manifest lists the files of its one folder)";
    // Hashes are stored lower-case, so a manifest in upper-case hex gives the same map as one in
    // lower case.
    if (!manifest->sha256.emplace(name, AsciiLower(hash)).second) return name + " is listed twice";
    return "";
}

}  // namespace

bool IsSha256Hex(const std::string& text) {
    return text.size() == kSha256HexDigits &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

std::optional<Manifest> ParseManifest(const std::string& text, std::string* error) {
    Manifest manifest;
    std::istringstream lines(text);
    std::string line;
    // number counts every line, blank and comment lines too, so an error names the line as an
    // editor shows it.
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::string trimmed = Trimmed(line);
        if (trimmed.empty() || trimmed.starts_with('#')) continue;
        std::string problem;
        // Repeated name: or version: lines overwrite each other, so the last one wins.
        if (const auto name = KeyValue(trimmed, "name")) {
            manifest.name = *name;
        } else if (const auto version = KeyValue(trimmed, "version")) {
            manifest.version = *version;
        } else {
            // The untrimmed line is passed, so the hash must start in the first column and a file
            // name keeps its own inner and trailing spaces.
            problem = ReadFileLine(line, &manifest);
        }
        if (!problem.empty()) {
            *error = "line " + std::to_string(number) + ": " + problem;
            return std::nullopt;
        }
    }
    if (manifest.name.empty() || manifest.version.empty()) {
        *error = "a manifest needs a 'name:' and a 'version:' line";
        return std::nullopt;
    }
    if (manifest.sha256.empty()) {
        *error = "the manifest lists no file";
        return std::nullopt;
    }
    return manifest;
}
