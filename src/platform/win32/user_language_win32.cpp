#include "platform/user_language.h"
#include "platform/win32/system_language_win32.h"

uint16_t GetUserDefaultLangID() { return SystemUserDefaultLanguage(); }
