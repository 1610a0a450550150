#pragma once
// Text as the shared database takes it: the server refuses bytes that are not UTF-8 (a slot
// or folder name may hold any), so those are sent escaped as the program escapes device
// text, "\xHH"; the journal keeps the original bytes.

#include <string>
#include <string_view>

// Valid UTF-8 stays as it is; every other byte, and NUL (which no text column holds),
// becomes "\xHH".
std::string DatabaseText(std::string_view bytes);
