#pragma once
// Text made safe and shaped for a terminal.

#include <string>
#include <string_view>
#include <vector>

// Control characters (device text included) become '?': nothing shown may move the cursor,
// recolour the screen or send the terminal a command.
std::string PrintableText(std::string_view text);

// A box with the title in its top edge; text lines are wrapped to fit width columns.
std::vector<std::string> FramedBox(const std::string& title, const std::string& text,
                                   const std::string& footer, int width);

// "[#####.....]  50%" with barWidth cells.
std::string ProgressBar(int percent, int barWidth);
