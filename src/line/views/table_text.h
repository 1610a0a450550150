#pragma once
// The live table: a heading and one row per port, each line cut to the terminal's width.

#include <string>
#include <vector>

#include "line/attempts/port_slot.h"

std::vector<std::string> TableLines(const std::vector<PortSlot>& slots, double now, size_t width);

// text cut to at most `width` characters, never inside a UTF-8 sequence.
std::string CutToWidth(const std::string& text, size_t width);
