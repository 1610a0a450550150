#pragma once

#include <string_view>

#include "platform/debug_output.h"  // DebugOutput, the separate diagnostic channel

// The log is standard output, one line per event, flushed at once so that a parent sees it
// without delay. Failed writes are not reported.
void LogLine(std::string_view text);

// Text without a line end and without a flush; the next text continues the same line.
void LogText(std::string_view text);
