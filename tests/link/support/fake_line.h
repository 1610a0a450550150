#pragma once
// A scripted serial line and clock for the link's byte-exact and time-out tests: bytes
// become readable at given times of a fake clock, and waiting moves that clock, so a
// ten-second time-out takes no real time. Everything the link wrote is kept.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/clock.h"
#include "platform/serial_device.h"

class CFakeClock final : public IClock {
  public:
    int64_t NowSeconds() const override { return m_ms / 1000; }
    int64_t NowMilliseconds() const override { return m_ms; }
    void SleepMilliseconds(int ms) const override { m_ms += ms; }
    void Advance(int64_t ms) const { m_ms += ms; }

  private:
    mutable int64_t m_ms = 0;
};

// The state of the line, owned by the test; the device the link owns works on it.
struct FakeLine {
    CFakeClock clock;
    std::vector<uint8_t> written;
    std::vector<size_t> writeSizes;  // bytes taken by each Write call
    size_t waits = 0;                // WaitReadable calls
    size_t flushes = 0;

    // Scripted behaviour.
    std::error_code openError;
    std::string openReason;
    std::error_code readError;   // every read fails with it
    std::error_code writeError;  // every write fails with it
    bool writeStalls = false;    // every write moves nothing (after its time-out)
    size_t maxPerWrite = SIZE_MAX;
    std::error_code flushError;
    int babble = -1;  // a byte sent once a millisecond whenever nothing else is waiting

    // bytes become readable when the clock reaches atMs.
    void Arrive(const std::vector<uint8_t>& bytes, int64_t atMs = 0);
    std::unique_ptr<ISerialDevice> MakeDevice();

    struct Arrival {
        int64_t atMs;
        std::vector<uint8_t> bytes;
    };
    std::deque<Arrival> arrivals;
    std::deque<uint8_t> readable;
    bool open = false;
    size_t readsSinceWait = 0;
    void Release();
};
