#pragma once
// The person's preferred language as a Windows-style language id (primary language in
// bits 0-9, sub-language in bits 10-15), the form the version data is keyed by.

#include <cstdint>
#include <string>

// Language id for a locale name such as "de_DE.UTF-8" or "fr"; 0x0409 (US English) for
// "C", "POSIX", an empty name or a language this table does not know.
uint16_t LanguageIdFromLocaleName(const std::string& localeName);

// The user's default language, from the environment's message locale.
uint16_t UserLanguageId();
