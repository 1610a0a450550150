/*
 * Gives the process one shared IClock: wall-clock seconds from std::time, milliseconds from the
 * steady clock (meaningful only as differences, since it never goes backwards), and sleeps on the
 * calling thread.
 */
#include <chrono>
#include <ctime>
#include <thread>

#include "platform/clock.h"

namespace {

class CSystemClock final : public IClock {
  public:
    int64_t NowSeconds() const override { return static_cast<int64_t>(std::time(nullptr)); }

    int64_t NowMilliseconds() const override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

    void SleepMilliseconds(int ms) const override {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};

}  // namespace

const IClock& SystemClock() {
    static const CSystemClock clock;
    return clock;
}
