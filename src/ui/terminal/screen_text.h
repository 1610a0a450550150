#pragma once
// Text made safe and shaped for a terminal.

#include <string>
#include <string_view>
#include <vector>

// One line of text for the screen: tabs become blanks, other control characters '?', bytes
// that are not UTF-8 "\xHH", so nothing shown can move the cursor, recolour the screen, send
// the terminal a command or garble a UTF-8 terminal.
std::string ScreenSafeText(std::string_view text);

// One line broken into rows of at most width columns, at blanks where it can, each row after
// the first indented by indent blanks; nothing is cut. UTF-8 characters count one column.
std::vector<std::string> WrappedRows(const std::string& line, size_t width, size_t indent);

// A box with the title in its top edge; text lines are wrapped to fit width columns.
std::vector<std::string> FramedBox(const std::string& title, const std::string& text,
                                   const std::string& footer, int width);

// "[#####.....]  50%" with barWidth cells.
std::string ProgressBar(int percent, int barWidth);
