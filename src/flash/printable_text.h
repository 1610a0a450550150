#pragma once
// Device output made fit for a person's screen: the device speaks 8-bit text, while terminals
// and windows expect UTF-8 and take control bytes as commands.

#include <string>
#include <string_view>

// Printable UTF-8, tabs and line ends stay as they are; every other control character and
// every byte that is not part of a valid UTF-8 sequence becomes "\xHH".
std::string PrintableText(std::string_view bytes);

// The same for text shown within one line (a name, a tag): tabs and line ends are escaped too,
// so that the text can neither break the line nor move back over it.
std::string PrintableLine(std::string_view bytes);

// For a store that takes any character but only UTF-8: valid UTF-8 stays as it is, control
// characters included; every other byte, and NUL, becomes "\xHH".
std::string Utf8Text(std::string_view bytes);
