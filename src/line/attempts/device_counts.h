#pragma once
// How many devices passed and failed: each device counted once, by how its last attempt
// ended (a failure that a retry turned into success is a pass).

#include <string>
#include <vector>

#include "line/attempts/port_slot.h"

struct DeviceCounts {
    int passed = 0;
    int failed = 0;
    int stopped = 0;  // stopped with the line
    int Total() const { return passed + failed + stopped; }
    bool operator==(const DeviceCounts&) const = default;
};

DeviceCounts CountDevices(const std::vector<PortSlot>& slots);
// "passed 3, failed 1, total 4", with ", stopped 1" before the total when any was.
std::string CountsText(const DeviceCounts& counts);
