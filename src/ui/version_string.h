#pragma once
// The program's version data and its lookup: a translation list plus one string table
// per language and code page, read in a fixed order of language choices.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The version data of one module, addressed by paths such as
// "\VarFileInfo\Translation" and "\StringFileInfo\040904B0\FileVersion".
class CVersionData {
  public:
    // Appends one translation entry (language id, code page), stored little-endian.
    void AddTranslation(uint16_t language, uint16_t codePage);
    // Replaces the translation list with raw bytes (any length, also none at all).
    void SetTranslationBytes(std::vector<uint8_t> bytes);
    void AddString(uint16_t language, uint16_t codePage, const std::string& key,
                   const std::string& value);

    // The value stored at path, as its bytes; nullopt when the path is missing.
    std::optional<std::string> Query(const std::string& path) const;

  private:
    std::optional<std::vector<uint8_t>> m_translations;
    std::map<std::string, std::string> m_strings;
};

// A module as the lookup sees it: it may carry version data or none.
struct VersionModule {
    std::optional<CVersionData> versionData;
};

// The program's own module: one translation 0x0409 / 0x04B0 and "FileVersion" set to the
// build's file version.
const VersionModule& ProgramModule();

// Looks a path up in some version data: the value's bytes, or nullopt when it is missing.
using VersionQuery = std::function<std::optional<std::string>(const std::string& path)>;

// The string value key of the version data that query reads, in the order: the single
// translation entry, else the user's default language with code page 04B0; empty when
// anything along the way is missing.
std::string LookUpVersionString(const VersionQuery& query, const std::string& key);

// The string value key of module's version data (the program's own module when module is
// null), in the order: the single translation entry, else the user's default language with
// code page 04B0; empty when anything along the way is missing.
std::string GetVersionString(const VersionModule* module, const std::string& key);

// The program's file version, for the main dialog's version label: from the program file's
// version resource where the system keeps one (Windows), else from ProgramModule().
std::string GetFileVersionString();
