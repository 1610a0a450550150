#pragma once

#include <string_view>

#include "platform/debug_output.h"  // DebugOutput, the separate diagnostic channel

// The log is standard output, one line per event, written at once so that a parent sees it
// without delay. Failed writes are not reported, and a reader that stops reading loses lines
// rather than holding the program.
void LogLine(std::string_view text);

// Text without a line end; the next text continues the same line.
void LogText(std::string_view text);
