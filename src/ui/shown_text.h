#pragma once
// Text from outside (the device, file names) as every front end shows it, so that a box in a
// window says what the terminal's box says.

#include <string>
#include <string_view>

// One line: tabs become blanks, other control characters '?', bytes that are not UTF-8
// "\xHH", so nothing shown can move a cursor, send a terminal a command or show a glyph
// for a missing character.
std::string ShownLine(std::string_view text);

// Several lines: each line end (CR, LF or both) becomes one '\n', the rest as ShownLine.
std::string ShownLines(std::string_view text);
