#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a settings file holds, for telling a person what it does not: its sections in order,
// and the keys of the program's section as written.
struct SettingsOutline {
    bool readable = false;  // a regular file that is there
    std::vector<std::string> sections;
    bool hasOwnSection = false;
    std::vector<std::string> keys;  // of the first section named as the program
};

// The program's read-only settings file: "<current directory>/<application name>.INI",
// section [<application name>], read with private-profile semantics (names compared
// without regard to case, blanks trimmed, a pair of quotes around a value dropped, ';'
// comments, defaults for anything missing).
// Every read builds the path afresh from the current directory.
class CSettingsFile {
  public:
    explicit CSettingsFile(std::string appName);

    const std::string& AppName() const { return m_appName; }
    std::string Path() const;

    // The value cut to bufferSize - 1 characters, or def when the file, section or key is missing.
    std::string GetString(const std::string& key, const std::string& def, size_t bufferSize) const;
    // The same, with nothing when the file, section or key is missing.
    std::optional<std::string> Find(const std::string& key, size_t bufferSize) const;
    // Optional sign, then decimal digits (base 16, 8 or 2 after "0x", "0o" or "0b") up to
    // the first other character; def when the key is missing or empty.
    int32_t GetInt(const std::string& key, int32_t def) const;

    // What the reads pass over, for a person: empty when the file is missing or read whole;
    // else why part or all of it is ignored (not a regular file, overlong lines, past the
    // size limit).
    std::string Ignored() const;
    SettingsOutline Outline() const;

  private:
    std::string m_appName;
};
