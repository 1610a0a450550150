#pragma once
// How the scanned units did: each unit counted once, passed by its last attempt, and first
// pass when its first attempt passed.

#include <string>
#include <vector>

#include "line/attempts/port_slot.h"

struct UnitCounts {
    int passed = 0;
    int failed = 0;
    int firstPass = 0;  // units whose first attempt passed
    int Total() const { return passed + failed; }
    bool operator==(const UnitCounts&) const = default;
};

// Over every ended attempt with a unit serial, in any slot.
UnitCounts CountUnits(const std::vector<PortSlot>& slots);
// "Units: passed 3, failed 1, first-pass yield 75% (3 of 4)."; "" without any unit.
std::string UnitCountsText(const UnitCounts& counts);
