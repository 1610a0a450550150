/*
 * Prefixed lines on standard error; EndWith tells its text and then returns the status as a
 * number.
 */
#include "line/launch/launch_messages.h"

#include <iostream>

void Tell(const std::string& text) { std::cerr << "orvaneflash-line: " << text << '\n'; }

int EndWith(const std::string& text, LineExitStatus status) {
    Tell(text);
    return StatusValue(status);
}
