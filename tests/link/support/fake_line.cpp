/*
 * Implements the device behind FakeLine. CFakeSerialDevice holds a reference to the test's
 * FakeLine, and every call reads or changes its fields, so the test scripts the line and inspects
 * the link's actions through one object. Bytes given to Arrive wait in arrivals, in time order,
 * until Release moves the ones due by the fake clock into readable. Read and WaitReadable both
 * call Release first. Time moves only when a call advances the clock: a wait, a stalled write, a
 * babbled byte or the spin guard.
 */
#include "fake_line.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A link that polls without waiting never lets fake time move; stop it loudly.
constexpr size_t kSpinLimit = 100000;

class CFakeSerialDevice final : public ISerialDevice {
  public:
    explicit CFakeSerialDevice(FakeLine& line) : m_line(line) {}

    // Path and rate are ignored. A set openError fails the open with openReason; otherwise the
    // line counts as open.
    std::error_code Open(const std::string&, int, std::string* reason) override {
        if (m_line.openError) {
            *reason = m_line.openReason;
            return m_line.openError;
        }
        m_line.open = true;
        return {};
    }
    void Close() override { m_line.open = false; }
    bool IsOpen() const override { return m_line.open; }

    SerialIo Read(uint8_t* data, size_t size) override {
        if (m_line.readError) return {0, m_line.readError};
        m_line.Release();
        // With babble on and nothing queued, each call returns one babble byte and advances the
        // clock 1 ms, so a link reading in a loop still sees time pass.
        if (m_line.readable.empty() && m_line.babble >= 0) {
            m_line.clock.Advance(1);
            data[0] = static_cast<uint8_t>(m_line.babble);
            return {1, {}};
        }
        if (m_line.readable.empty()) {
            // Reads of an empty line with no WaitReadable in between count toward kSpinLimit. Past
            // that limit the test fails and the clock jumps a second, so a time-out loop in the
            // link can still end.
            if (++m_line.readsSinceWait > kSpinLimit) {
                ADD_FAILURE() << "the link polls an empty line without waiting";
                m_line.clock.Advance(1000);
                m_line.readsSinceWait = 0;
            }
            return {};
        }
        size_t count = 0;
        // Hands over at most size bytes, in arrival order.
        while (count < size && !m_line.readable.empty()) {
            data[count++] = m_line.readable.front();
            m_line.readable.pop_front();
        }
        return {count, {}};
    }

    SerialIo Write(const uint8_t* data, size_t size, int timeoutMs) override {
        if (m_line.writeError) return {0, m_line.writeError};
        // A stall uses up the caller's whole time-out and records a 0-byte write, so writeSizes
        // counts the retries.
        if (m_line.writeStalls) {
            m_line.clock.Advance(timeoutMs);
            m_line.writeSizes.push_back(0);
            return {};
        }
        // maxPerWrite caps each write to force partial writes; its default of SIZE_MAX means no
        // cap.
        const size_t count = std::min(size, m_line.maxPerWrite);
        m_line.written.insert(m_line.written.end(), data, data + count);
        m_line.writeSizes.push_back(count);
        return {count, {}};
    }

    std::error_code Flush() override {
        ++m_line.flushes;
        return m_line.flushError;
    }

    bool WaitReadable(int timeoutMs) override {
        ++m_line.waits;
        m_line.readsSinceWait = 0;
        m_line.Release();
        // Ready at once if bytes are queued or babble is on.
        if (!m_line.readable.empty() || m_line.babble >= 0) return true;
        const int64_t until = m_line.clock.NowMilliseconds() + timeoutMs;
        // If the next arrival falls within the time-out, the clock moves only to its atMs (never
        // backwards, hence the max with 0) and its bytes are released. Otherwise the whole
        // time-out passes. Example: at 0 ms, with an arrival at 4 and a wait of 10, the clock ends
        // at 4 and the wait returns true.
        if (!m_line.arrivals.empty() && m_line.arrivals.front().atMs <= until) {
            m_line.clock.Advance(std::max<int64_t>(
                0, m_line.arrivals.front().atMs - m_line.clock.NowMilliseconds()));
            m_line.Release();
            return true;
        }
        m_line.clock.Advance(timeoutMs);
        return false;
    }

  private:
    FakeLine& m_line;
};

}  // namespace

void FakeLine::Arrive(const std::vector<uint8_t>& bytes, int64_t atMs) {
    // upper_bound keeps arrivals sorted by atMs and puts an equal time after the earlier ones, so
    // scripted order is kept.
    auto position =
        std::upper_bound(arrivals.begin(), arrivals.end(), atMs,
                         [](int64_t at, const Arrival& arrival) { return at < arrival.atMs; });
    arrivals.insert(position, Arrival{atMs, bytes});
}

void FakeLine::Release() {
    // Moves each arrival due at or before now into readable, oldest first.
    while (!arrivals.empty() && arrivals.front().atMs <= clock.NowMilliseconds()) {
        readable.insert(readable.end(), arrivals.front().bytes.begin(),
                        arrivals.front().bytes.end());
        arrivals.pop_front();
    }
}

std::unique_ptr<ISerialDevice> FakeLine::MakeDevice() {
    return std::make_unique<CFakeSerialDevice>(*this);
}
