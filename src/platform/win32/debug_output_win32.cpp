#include <windows.h>

#include <string>

#include "platform/debug_output.h"
#include "platform/win32/wide_text.h"

// The debugger's channel: a debugger or a viewer of debug output shows each call as one line.
void DebugOutput(std::string_view text) { OutputDebugStringW(WideText(text).c_str()); }

// A debugger may attach at any moment, so the channel is always on.
bool DebugOutputOn() { return true; }
