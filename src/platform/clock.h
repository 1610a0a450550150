#pragma once
// The time sources the link and the flash run rely on; tests put a controllable clock in
// their place.

#include <cstdint>

class IClock {
  public:
    virtual ~IClock() = default;
    virtual int64_t NowSeconds() const = 0;       // whole seconds, like time()
    virtual int64_t NowMilliseconds() const = 0;  // monotonic
    virtual void SleepMilliseconds(int ms) const = 0;
};

// The real clock of the machine.
const IClock& SystemClock();
