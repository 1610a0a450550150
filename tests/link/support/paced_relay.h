#pragma once
// A serial line between two pairs of descriptors: each direction carries its bytes at
// a byte rate (each byte takes its time on the wire, scheduled from a clock) plus a
// fixed one-way latency, full duplex. Peers that are timing-sensitive, as real serial
// programs are, see a line that behaves like a cable rather than like a pipe.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>

struct LineTiming {
    double bytesPerSecond;
    int64_t latencyNs;
};

class CPacedRelay {
  public:
    enum Direction { AToB = 0, BToA = 1 };
    // Told of every delivery, on the relay's thread for that direction.
    using Observer =
        std::function<void(Direction direction, const uint8_t* data, size_t size, int64_t atNs)>;

    CPacedRelay(int aIn, int aOut, int bIn, int bOut, LineTiming timing, Observer observer = {});
    ~CPacedRelay();
    CPacedRelay(const CPacedRelay&) = delete;
    CPacedRelay& operator=(const CPacedRelay&) = delete;

    static int64_t NowNs();

  private:
    void Carry(int in, int out, Direction direction);
    bool DeliverAll(int out, const uint8_t* data, size_t size);

    LineTiming m_timing;
    Observer m_observer;
    int m_stop[2] = {-1, -1};
    std::thread m_aToB;
    std::thread m_bToA;
};
