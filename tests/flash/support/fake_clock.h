#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/clock.h"

// Time that moves only when someone sleeps or a test advances it.
class FakeClock : public IClock {
  public:
    int64_t NowSeconds() const override { return m_ms.load() / 1000; }
    int64_t NowMilliseconds() const override { return m_ms.load(); }
    void SleepMilliseconds(int ms) const override {
        m_ms += ms;
        if (onSleep) onSleep(m_ms.load());
    }
    void Advance(int64_t ms) { m_ms += ms; }

    // Called after each sleep with the time it ended (tests stop a run at a given moment).
    std::function<void(int64_t now)> onSleep;

  private:
    mutable std::atomic<int64_t> m_ms{1'000'000};
};
