#pragma once
// When bytes come out of a line of a given byte rate: each byte leaves one byte time after
// the later of its readiness and the previous byte. Times come from the clock, so a slow
// line keeps its rate however late the simulator wakes up.

#include <chrono>

using SimClock = std::chrono::steady_clock;

class CLineSchedule {
  public:
    // bytesPerSecond 0: the line adds no delay.
    explicit CLineSchedule(double bytesPerSecond);

    // The time at which a byte that is ready at `ready` has crossed the line.
    SimClock::time_point NextArrival(SimClock::time_point ready);
    bool Unlimited() const { return m_byteTime.count() == 0; }

  private:
    std::chrono::nanoseconds m_byteTime{0};
    SimClock::time_point m_lineFree{};
};
