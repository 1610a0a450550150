/*
 * Computes when bytes arrive on a rate-limited line by keeping the time the line is next free.
 */
#include "line_schedule.h"

#include <algorithm>

CLineSchedule::CLineSchedule(double bytesPerSecond) {
    if (bytesPerSecond > 0) {
        m_byteTime = std::chrono::nanoseconds(static_cast<int64_t>(1e9 / bytesPerSecond));
    }
}

SimClock::time_point CLineSchedule::NextArrival(SimClock::time_point ready) {
    if (Unlimited()) return ready;
    // At 1000 bytes per second (1 ms a byte), three bytes ready together at t arrive at t+1, t+2
    // and t+3 ms.
    m_lineFree = std::max(ready, m_lineFree) + m_byteTime;
    return m_lineFree;
}
