#pragma once
// Times as the launcher writes them: RFC 3339 in UTC for records, local for folder names.

#include <chrono>
#include <string>

using WallClock = std::chrono::system_clock;

// "2026-11-01T10:00:03.123Z"
std::string Rfc3339Utc(WallClock::time_point when);
// "20261101-110003", local time: what a person sees on the station's clock.
std::string FolderStamp(WallClock::time_point when);
// Seconds on a clock that never jumps.
double MonotonicSeconds();
