#pragma once
// The time as the runner's policy reads it: the monotonic seconds it schedules by, and the
// wall-clock time its records give.

#include <string>

class ILineClock {
  public:
    virtual ~ILineClock() = default;
    // Seconds of a clock that never jumps.
    virtual double Now() const = 0;
    // The time of day in UTC, as RFC 3339 text.
    virtual std::string UtcNow() const = 0;
};

class CSystemClock final : public ILineClock {
  public:
    double Now() const override;
    std::string UtcNow() const override;
};
