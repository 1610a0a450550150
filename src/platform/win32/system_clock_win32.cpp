/*
 * One shared clock: calendar seconds, and milliseconds counted from system start.
 */
#include <windows.h>

#include <ctime>

#include "platform/clock.h"

namespace {

class CSystemClock final : public IClock {
  public:
    int64_t NowSeconds() const override { return static_cast<int64_t>(std::time(nullptr)); }
    int64_t NowMilliseconds() const override { return static_cast<int64_t>(GetTickCount64()); }
    void SleepMilliseconds(int ms) const override {
        // A zero or negative sleep returns at once.
        if (ms > 0) Sleep(static_cast<DWORD>(ms));
    }
};

}  // namespace

const IClock& SystemClock() {
    static const CSystemClock clock;
    return clock;
}
