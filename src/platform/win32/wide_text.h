#pragma once
// The program keeps its texts and paths in UTF-8; the system's wide-character calls take
// UTF-16. The ANSI calls would read the same bytes in the user's code page and miss every
// name with letters outside it.

#include <string>
#include <string_view>

std::wstring WideText(std::string_view utf8);
std::string Utf8Text(std::wstring_view wide);
