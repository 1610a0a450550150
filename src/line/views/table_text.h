#pragma once
// The live table: a heading and one row per port, each line cut to the terminal's width. A
// row that shows no progress says in words why it failed, waits or what it waits for, from
// the column after its state on; any text cut short ends in a mark that it was.

#include <string>
#include <vector>

#include "line/attempts/port_slot.h"

// failedFirst: the launch has ended, and its failed ports come first.
std::vector<std::string> TableLines(const std::vector<PortSlot>& slots, double now, size_t width,
                                    bool failedFirst = false);

// text cut to at most `width` characters, never inside a UTF-8 sequence.
std::string CutToWidth(const std::string& text, size_t width);
// The same, but text that had to be cut ends in "…".
std::string CutMarked(const std::string& text, size_t width);
