#pragma once

#include <cstdint>

#include "link/xmodem_protocol.h"

// The coarse timer of a transfer, on a clock of whole seconds: it runs out once more than
// ten of them have passed since it was started, so after more than 10 and at most 11
// seconds of real time.
class CXmodemTimer {
  public:
    void Start(int64_t nowSeconds) { m_start = nowSeconds; }
    bool Expired(int64_t nowSeconds) const {
        return nowSeconds - m_start > xmodem::kTimerLimitSeconds;
    }
    // The first whole second at which Expired is true.
    int64_t Deadline() const { return m_start + xmodem::kTimerLimitSeconds + 1; }

  private:
    int64_t m_start = 0;
};
