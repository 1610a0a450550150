#pragma once

#include <string_view>

// The diagnostic channel, separate from the log: off unless the environment variable
// ORVANE_DEBUG is "1", and then standard error, one write per call. Never standard output.
void DebugOutput(std::string_view text);
// Whether DebugOutput shows anything, so that callers can skip building their texts.
bool DebugOutputOn();
