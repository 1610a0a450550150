#include "app/log.h"

#include <string>

#include "platform/log_output.h"

void LogLine(std::string_view text) {
    // One write per line, so lines of the two threads do not interleave.
    std::string line(text);
    line += '\n';
    WriteLogOutput(line);
}

void LogText(std::string_view text) { WriteLogOutput(text); }
