#pragma once
// The system's own user language, kept apart from platform/user_language.h: both declare
// a function of the same name, and no file may see the two declarations together.

#include <cstdint>

uint16_t SystemUserDefaultLanguage();
