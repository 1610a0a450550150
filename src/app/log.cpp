#include "app/log.h"

#include <cstdio>
#include <string>

void CStdoutLog::WriteLine(std::string_view text) {
    // One write per line, so lines of the two threads do not interleave.
    std::string line(text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

void CStdoutLog::Write(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }
