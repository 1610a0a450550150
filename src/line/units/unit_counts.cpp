/*
 * Counts each scanned unit once across all slots. For every serial it tracks the earliest and
 * latest ended attempt; the latest decides passed or failed, and the earliest decides first pass.
 */
#include "line/units/unit_counts.h"

#include <map>

namespace {

struct UnitHistory {
    double firstStart = 0;
    double lastStart = 0;
    bool firstOk = false;
    bool lastOk = false;
};

}  // namespace

UnitCounts CountUnits(const std::vector<PortSlot>& slots) {
    std::map<std::string, UnitHistory> units;
    for (const PortSlot& slot : slots) {
        for (const AttemptRecord& a : slot.attempts) {
            // Attempts without a serial, not yet ended, or stopped are left out.
            if (a.unitSerial.empty() || a.result == AttemptResult::None ||
                a.result == AttemptResult::Stopped) {
                continue;
            }
            const bool ok = a.result == AttemptResult::Ok;
            const auto [at, isNew] = units.try_emplace(
                a.unitSerial, UnitHistory{a.startedSeconds, a.startedSeconds, ok, ok});
            UnitHistory& unit = at->second;
            if (isNew) continue;
            if (a.startedSeconds < unit.firstStart) {
                unit.firstStart = a.startedSeconds;
                unit.firstOk = ok;
            }
            // With >= a later attempt with the same start time replaces the last result, while <
            // keeps the first one seen for ties.
            if (a.startedSeconds >= unit.lastStart) {
                unit.lastStart = a.startedSeconds;
                unit.lastOk = ok;
            }
        }
    }
    UnitCounts counts;
    for (const auto& [serial, unit] : units) {
        ++(unit.lastOk ? counts.passed : counts.failed);
        if (unit.firstOk) ++counts.firstPass;
    }
    return counts;
}

std::string UnitCountsText(const UnitCounts& counts) {
    if (counts.Total() == 0) return "";
    // Rounds to the nearest percent: 2 first passes of 3 units give (200 + 1) / 3 = 67.
    const int percent = (counts.firstPass * 100 + counts.Total() / 2) / counts.Total();
    return "Units: passed " + std::to_string(counts.passed) + ", failed " +
           std::to_string(counts.failed) + ", first-pass yield " + std::to_string(percent) + "% (" +
           std::to_string(counts.firstPass) + " of " + std::to_string(counts.Total()) + ").";
}
