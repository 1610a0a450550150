#pragma once

#include <string_view>

#include "flash/run_log.h"

// The log on standard output, one line per event, flushed at once so that a parent sees it
// without delay. Failed writes are not reported.
class CStdoutLog : public IRunLog {
  public:
    void WriteLine(std::string_view text) override;
    // Without a flush: the line is finished by a later write.
    void Write(std::string_view text) override;
};
