/*
 * Builds the program's version data in memory and looks version strings up in it, or in a resource
 * the system supplies. CVersionData keeps the translation list as raw little-endian bytes and each
 * string under its full path, so Query answers the same paths a resource lookup would.
 * LookUpVersionString works over any VersionQuery: ChooseStringPath picks a string table from the
 * translation list, and the value is cut at its first zero byte.
 */
#include "ui/version_string.h"

#include <array>
#include <cstdio>

#include "platform/user_language.h"
#include "platform/version_resource.h"

namespace {

constexpr uint16_t kUsEnglish = 0x0409;
constexpr uint16_t kUnicodeCodePage = 0x04B0;
constexpr size_t kTranslationEntryBytes = 4;

// Prints both halves as four upper-case hex digits each; 0x0409 and 0x04B0 give
// \StringFileInfo\040904B0\<key>.
std::string StringPath(uint16_t language, uint16_t codePage, const std::string& key) {
    std::array<char, 32> table{};
    std::snprintf(table.data(), table.size(), "%04X%04X", language, codePage);
    return std::string("\\StringFileInfo\\") + table.data() + "\\" + key;
}

// The path of the string table to read, chosen as the version lookup always has: one
// translation entry names its table; otherwise the user's language with code page 04B0.
std::string ChooseStringPath(const VersionQuery& query, const std::string& key) {
    const std::optional<std::string> list = query("\\VarFileInfo\\Translation");
    // Only a list of exactly four bytes, one entry, is used; a missing, empty or longer list falls
    // back to the user's language.
    if (list && list->size() == kTranslationEntryBytes) {
        const auto byte = [&](size_t i) { return static_cast<uint8_t>((*list)[i]); };
        const uint32_t v =
            byte(0) | (byte(1) << 8) | (byte(2) << 16) | (static_cast<uint32_t>(byte(3)) << 24);
        std::array<char, 16> hex{};
        // The bytes are read back in stored order: AddTranslation(0x0409, 0x04B0) stores 09 04 B0
        // 04, so v is 0x04B00409 and the printed pairs are 04, 09, 04, B0, giving 040904B0.
        std::snprintf(hex.data(), hex.size(), "%02X%02X%02X%02X", (v >> 8) & 0xFF, v & 0xFF,
                      (v >> 24) & 0xFF, (v >> 16) & 0xFF);
        return std::string("\\StringFileInfo\\") + hex.data() + "\\" + key;
    }
    std::array<char, 16> language{};
    std::snprintf(language.data(), language.size(), "%04X04B0",
                  static_cast<unsigned>(UserLanguageId()));
    return std::string("\\StringFileInfo\\") + language.data() + "\\" + key;
}

}  // namespace

void CVersionData::AddTranslation(uint16_t language, uint16_t codePage) {
    // Created on first use, so data with no translation added answers nullopt rather than empty
    // bytes.
    if (!m_translations) m_translations.emplace();
    for (uint16_t half : {language, codePage}) {
        m_translations->push_back(static_cast<uint8_t>(half & 0xFF));
        m_translations->push_back(static_cast<uint8_t>(half >> 8));
    }
}

void CVersionData::SetTranslationBytes(std::vector<uint8_t> bytes) {
    m_translations = std::move(bytes);
}

void CVersionData::AddString(uint16_t language, uint16_t codePage, const std::string& key,
                             const std::string& value) {
    m_strings[StringPath(language, codePage, key)] = value;
}

std::optional<std::string> CVersionData::Query(const std::string& path) const {
    if (path == "\\VarFileInfo\\Translation") {
        if (!m_translations) return std::nullopt;
        return std::string(m_translations->begin(), m_translations->end());
    }
    const auto found = m_strings.find(path);
    if (found == m_strings.end()) return std::nullopt;
    return found->second;
}

const VersionModule& ProgramModule() {
    // Built once, on the first call; every later call returns the same module.
    static const VersionModule module = [] {
        CVersionData data;
        data.AddTranslation(kUsEnglish, kUnicodeCodePage);
        data.AddString(kUsEnglish, kUnicodeCodePage, "FileVersion", ORVANE_FILE_VERSION);
        return VersionModule{data};
    }();
    return module;
}

std::string LookUpVersionString(const VersionQuery& query, const std::string& key) {
    const std::optional<std::string> value = query(ChooseStringPath(query, key));
    if (!value) return {};
    // The value is text up to its terminating zero.
    return value->substr(0, value->find('\0'));
}

std::string GetVersionString(const VersionModule* module, const std::string& key) {
    const VersionModule& source = module != nullptr ? *module : ProgramModule();
    // A module without version data gives an empty string before any lookup is made.
    if (!source.versionData) return {};
    const CVersionData& data = *source.versionData;
    return LookUpVersionString([&](const std::string& path) { return data.Query(path); }, key);
}

std::string GetFileVersionString() {
    // Used only when the system supplies a resource query; otherwise the in-memory module answers
    // the same lookup.
    if (const VersionResourceQuery resource = ProgramVersionResource()) {
        return LookUpVersionString(resource, "FileVersion");
    }
    return GetVersionString(nullptr, "FileVersion");
}
