#pragma once

#include <string_view>

#include "flash/run_log.h"

// The log on standard output, one line per event, written at once so that a parent sees it
// without delay. Failed writes are not reported, and a reader that stops reading loses lines
// rather than holding the program.
class CStdoutLog : public IRunLog {
  public:
    void WriteLine(std::string_view text) override;
    // Text without a line end; the next text continues the same line.
    void Write(std::string_view text) override;
};
