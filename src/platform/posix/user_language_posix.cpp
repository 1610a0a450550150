#include <cstdlib>

#include "platform/user_language.h"

// The message locale in POSIX order of precedence: LC_ALL, LC_MESSAGES, LANG.
uint16_t UserLanguageId() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return LanguageIdFromLocaleName(value);
    }
    return LanguageIdFromLocaleName("");
}
