/*
 * Returns the current user's default language identifier from the system.
 */
#include "platform/win32/system_language_win32.h"

#include <windows.h>

uint16_t SystemUserDefaultLanguage() { return ::GetUserDefaultLangID(); }
