/*
 * Delegates to Utf8Text, the escaping that device text also uses.
 */
#include "line/database/database_text.h"

#include "flash/printable_text.h"

std::string DatabaseText(std::string_view bytes) { return Utf8Text(bytes); }
