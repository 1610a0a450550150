/*
 * Turns a locale name into a language id: the codeset and modifier are cut off, then an exact
 * language-and-territory entry is tried, then the bare language with the default sub-language, and
 * otherwise US English.
 */
#include "platform/user_language.h"

#include <array>
#include <string_view>

namespace {

constexpr uint16_t kUsEnglish = 0x0409;
constexpr uint16_t kSubLanguageDefault = 0x01;

struct LanguageEntry {
    std::string_view name;  // "ll" or "ll_TT"
    uint16_t id;
};

// Territory-specific ids first; a bare language falls back to its default sub-language.
constexpr std::array<LanguageEntry, 16> kTerritoryIds = {{
    {"en_GB", 0x0809},
    {"en_AU", 0x0C09},
    {"en_CA", 0x1009},
    {"de_AT", 0x0C07},
    {"de_CH", 0x0807},
    {"fr_BE", 0x080C},
    {"fr_CA", 0x0C0C},
    {"fr_CH", 0x100C},
    {"es_ES", 0x0C0A},
    {"es_MX", 0x080A},
    {"pt_PT", 0x0816},
    {"zh_CN", 0x0804},
    {"zh_TW", 0x0404},
    {"nl_BE", 0x0813},
    {"it_CH", 0x0810},
    {"sv_FI", 0x081D},
}};

// Primary codes only; "nb" and "no" both give 0x14.
constexpr std::array<LanguageEntry, 22> kPrimaryLanguages = {{
    {"cs", 0x05}, {"da", 0x06}, {"de", 0x07}, {"el", 0x08}, {"en", 0x09}, {"es", 0x0A},
    {"fi", 0x0B}, {"fr", 0x0C}, {"hu", 0x0E}, {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12},
    {"nl", 0x13}, {"nb", 0x14}, {"no", 0x14}, {"pl", 0x15}, {"pt", 0x16}, {"ru", 0x19},
    {"sv", 0x1D}, {"tr", 0x1F}, {"zh", 0x04}, {"uk", 0x22},
}};

// "de_DE.UTF-8@euro" -> "de_DE": the codeset and modifier do not change the language.
std::string_view LanguageAndTerritory(std::string_view name) {
    // With neither '.' nor '@', find_first_of gives npos and the whole name is kept.
    return name.substr(0, name.find_first_of(".@"));
}

}  // namespace

uint16_t LanguageIdFromLocaleName(const std::string& localeName) {
    const std::string_view name = LanguageAndTerritory(localeName);
    for (const LanguageEntry& entry : kTerritoryIds) {
        if (entry.name == name) return entry.id;
    }
    const std::string_view language = name.substr(0, name.find('_'));
    for (const LanguageEntry& entry : kPrimaryLanguages) {
        if (entry.name == language) {
            // The sub-language goes from bit 10 up: "de_DE" is not in the territory table, so "de"
            // gives 0x07 | 0x400 = 0x0407.
            return static_cast<uint16_t>(entry.id | (kSubLanguageDefault << 10));
        }
    }
    // Reached for "C", "POSIX", an empty name and any unknown language.
    return kUsEnglish;
}
