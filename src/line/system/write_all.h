#pragma once

#include <string_view>

// Writes all of text, going on after interruptions; a descriptor that takes no more (a full
// disk, a reader gone) costs the rest of the text, never the launcher.
void WriteAll(int fd, std::string_view text);
