#pragma once
// The launcher's own lines for a person, on standard error.

#include <string>

#include "line/launch/line_exit_status.h"

// "orvaneflash-line: <text>".
void Tell(const std::string& text);
// Tells why and returns the status the launcher ends with.
int EndWith(const std::string& text, LineExitStatus status);
