#pragma once
// Gathering what the event stream tells about transfers and progress.

#include <cstdint>
#include <optional>
#include <span>

#include "flash/run_events.h"
#include "flash/run_progress.h"

// CRC-16 (XMODEM's) and the sum modulo 65536 of the bytes a transfer sends.
void AddDataChecks(std::span<const uint8_t> data, TransferStartFacts* facts);

// Progress is told when its whole percentage changes, and otherwise at most once a second
// while bytes move, so that a long flash gives at most a few hundred progress events.
class CProgressPace {
  public:
    bool Due(const RunProgress& progress, int64_t nowMs);

  private:
    std::optional<RunProgress> m_told;
    int64_t m_toldMs = 0;
};
