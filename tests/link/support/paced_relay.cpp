/*
 * Carries bytes between two descriptor pairs on two threads, one for each direction, each running
 * Carry. Carry reads whatever is available and stamps each byte with the time it would leave a
 * wire of the configured rate, plus the latency. It writes the byte out once that time has come.
 * Both threads share the m_stop pipe; the destructor closes its write end, which wakes every poll,
 * so both threads return and are joined. Output descriptors are made non-blocking, so a peer that
 * stops reading cannot hold a thread past the stop.
 */
#include "paced_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <vector>

namespace {

constexpr size_t kReadChunk = 4096;

struct InFlight {
    int64_t dueNs;
    uint8_t byte;
};

// Converts a nanosecond span to a timespec for ppoll. A negative span, from a byte already
// overdue, becomes zero so ppoll returns at once.
timespec Span(int64_t ns) {
    ns = std::max<int64_t>(ns, 0);
    return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

}  // namespace

int64_t CPacedRelay::NowNs() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

CPacedRelay::CPacedRelay(int aIn, int aOut, int bIn, int bOut, LineTiming timing, Observer observer)
    : m_timing(timing), m_observer(std::move(observer)) {
    signal(SIGPIPE, SIG_IGN);  // a peer that has exited just loses what was still on the line
    if (pipe(m_stop) != 0) return;
    // Inputs stay blocking; ppoll decides when they are read.
    for (int fd : {aOut, bOut}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    m_aToB = std::thread([=, this] { Carry(aIn, bOut, AToB); });
    m_bToA = std::thread([=, this] { Carry(bIn, aOut, BToA); });
}

CPacedRelay::~CPacedRelay() {
    if (m_stop[1] >= 0) close(m_stop[1]);  // wakes both threads
    if (m_aToB.joinable()) m_aToB.join();
    if (m_bToA.joinable()) m_bToA.join();
    if (m_stop[0] >= 0) close(m_stop[0]);
}

// Writes the whole buffer, polling for room when the descriptor is full. Returns false only when
// the stop pipe fires. Returns true both when everything is written and when a write fails hard,
// so bytes for a peer that has gone are dropped instead of ending the relay.
bool CPacedRelay::DeliverAll(int out, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t count = write(out, data, size);
        if (count > 0) {
            data += count;
            size -= static_cast<size_t>(count);
            continue;
        }
        if (count < 0 && errno != EAGAIN && errno != EINTR) return true;  // peer gone
        pollfd waits[2] = {{out, POLLOUT, 0}, {m_stop[0], POLLIN, 0}};
        poll(waits, 2, -1);
        if (waits[1].revents != 0) return false;
    }
    return true;
}

void CPacedRelay::Carry(int in, int out, Direction direction) {
    // Wire time per byte; for example, 3840 bytes per second gives about 260417 ns.
    const double byteNs = 1e9 / m_timing.bytesPerSecond;
    std::deque<InFlight> line;
    double lineFreeNs = 0;  // when the wire has finished the last byte put on it
    bool inputOpen = true;
    std::vector<uint8_t> chunk(kReadChunk);
    for (;;) {
        const int64_t now = NowNs();
        std::vector<uint8_t> due;
        // Collects every byte whose due time has passed, so they go out in a single write.
        while (!line.empty() && line.front().dueNs <= now) {
            due.push_back(line.front().byte);
            line.pop_front();
        }
        if (!due.empty()) {
            if (!DeliverAll(out, due.data(), due.size())) return;
            if (m_observer) m_observer(direction, due.data(), due.size(), NowNs());
        }

        // Once input has ended, the -1 makes poll skip that slot, and the thread only delivers
        // what is in flight and waits for the stop.
        pollfd waits[2] = {{inputOpen ? in : -1, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        // With nothing in flight, ppoll waits without a time-out for input or the stop. Otherwise
        // it wakes when the first byte is due.
        const timespec untilDue = Span(line.empty() ? 0 : line.front().dueNs - NowNs());
        ppoll(waits, 2, line.empty() ? nullptr : &untilDue, nullptr);
        if (waits[1].revents != 0) return;
        // A wake with no input is a time-out, and the loop goes back to deliver the bytes now due.
        if ((waits[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;

        const ssize_t count = read(in, chunk.data(), chunk.size());
        // End of input or a hard read error closes the input side; bytes already on the line are
        // still delivered.
        if (count <= 0) {
            if (count < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            inputOpen = false;
            continue;
        }
        const double arrived = static_cast<double>(NowNs());
        // Each byte starts when the wire is free or when it was read, whichever is later, and
        // takes byteNs; the latency is then added. Example: at 1000 bytes per second, two bytes
        // read at t=0 on an idle wire finish at 1 ms and 2 ms, and each is due at that time plus
        // latencyNs.
        for (ssize_t i = 0; i < count; ++i) {
            lineFreeNs = std::max(lineFreeNs, arrived) + byteNs;
            line.push_back({static_cast<int64_t>(lineFreeNs) + m_timing.latencyNs, chunk[i]});
        }
    }
}
