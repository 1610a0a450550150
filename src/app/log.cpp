#include "app/log.h"

#include <string>

#include "platform/log_output.h"

void CStdoutLog::WriteLine(std::string_view text) {
    // One write per line, so lines of the two threads do not interleave.
    std::string line(text);
    line += '\n';
    WriteLogOutput(line);
}

void CStdoutLog::Write(std::string_view text) { WriteLogOutput(text); }
