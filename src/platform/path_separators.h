#pragma once
// The characters that separate the parts of a path on this system.

#include <string_view>

// Between directory names: "/", and on Windows "\" as well.
std::string_view PathSeparators();

// Where a program file's own name begins after them: the path separators, and on Windows
// the colon that ends a drive ("C:orvaneflash.exe").
std::string_view FileNameSeparators();
