#pragma once

#include <atomic>
#include <cstdint>

#include "platform/clock.h"

// Time that moves only when someone sleeps or a test advances it.
class FakeClock : public IClock {
  public:
    int64_t NowSeconds() const override { return m_ms.load() / 1000; }
    int64_t NowMilliseconds() const override { return m_ms.load(); }
    void SleepMilliseconds(int ms) const override { m_ms += ms; }
    void Advance(int64_t ms) { m_ms += ms; }

  private:
    mutable std::atomic<int64_t> m_ms{1'000'000};
};
