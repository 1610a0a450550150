/*
 * Reports the user's default language identifier as the program's user language.
 */
#include <windows.h>

#include "platform/user_language.h"

uint16_t UserLanguageId() { return GetUserDefaultLangID(); }
