/*
 * Gives the line clock monotonic seconds and the wall time in UTC.
 */
#include "line/runner/line_clock.h"
#include "line/system/utc_time.h"

double CSystemClock::Now() const { return MonotonicSeconds(); }

std::string CSystemClock::UtcNow() const { return Rfc3339Utc(WallClock::now()); }
