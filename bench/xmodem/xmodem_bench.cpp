// Sends the same 256 KiB to lrzsz's rx with the link's sender and with lrzsz's sx, through
// one relay that carries bytes at 115200 baud (10 bits a byte) with 0 and 1 ms of one-way
// latency and at 921600 baud, and prints side by side the data phase's share of the line and
// the sender's processor time; then each sender's time from its start to its first packet on
// the line, and the processor time of a sender waiting for a silent receiver.
//
// xmodem_bench [runs]   (default 1 run of each sender at each latency)
// xmodem_bench --send <port> <file>   (the bench's own sending process)

#include <fcntl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"
#include "link/serial_link.h"
#include "paced_relay.h"
#include "platform/clock.h"
#include "pty_pair.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kPayload = 256 * 1024;
constexpr size_t kOnePacket = 128;
constexpr int kStartUpRuns = 15;
constexpr double kStartUpGoal = 2.0;  // ours at most twice sx's
constexpr int kBaudRate = 115200;
constexpr int kPeerExitLimitMs = 60000;
constexpr uint8_t kSoh = 0x01;
constexpr uint8_t kEot = 0x04;
constexpr size_t kCrcPacketRest = 132;  // after SOH
constexpr const char* kReceiver = "/usr/bin/rx";
constexpr const char* kSender = "/usr/bin/sx";
constexpr const char* kSendMode = "--send";

std::string SelfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Watches the line: when the receiver's first request left it, and when the sender's EOT
// (the first one found between packets) reached it.
class CPhaseClock {
  public:
    explicit CPhaseClock(LineTiming timing)
        : m_requestTravelNs(static_cast<int64_t>(1e9 / timing.bytesPerSecond) + timing.latencyNs) {}

    void Observe(CPacedRelay::Direction direction, const uint8_t* data, size_t size, int64_t atNs) {
        if (direction == CPacedRelay::BToA) {
            if (m_firstRequestNs.load() == 0) m_firstRequestNs = atNs - m_requestTravelNs;
            m_lastAnswerNs = atNs;
            return;
        }
        for (size_t i = 0; i < size; ++i) {
            if (m_packetLeft > 0) {
                --m_packetLeft;
            } else if (data[i] == kSoh) {
                m_packetLeft = kCrcPacketRest;
                if (m_firstPacketNs.load() == 0) m_firstPacketNs = atNs - m_requestTravelNs;
                // The line was idle: the packet's first byte left the sender one byte time
                // and the latency before it arrived here.
                m_turnaroundNs += atNs - m_requestTravelNs - m_lastAnswerNs.load();
                ++m_turnarounds;
            } else if (data[i] == kEot && m_eotNs.load() == 0) {
                m_eotNs = atNs;
            }
        }
    }
    // The sender's mean time from an answer's arrival to its next packet's first byte.
    double MeanTurnaroundMicroseconds() const {
        const int64_t count = m_turnarounds.load();
        return count == 0
                   ? 0
                   : static_cast<double>(m_turnaroundNs.load()) / static_cast<double>(count) / 1e3;
    }
    double DataPhaseSeconds() const {
        return static_cast<double>(m_eotNs.load() - m_firstRequestNs.load()) / 1e9;
    }
    bool Complete() const { return m_firstRequestNs.load() != 0 && m_eotNs.load() != 0; }
    // When the first packet's first byte left the sender, 0 before.
    int64_t FirstPacketNs() const { return m_firstPacketNs.load(); }

  private:
    int64_t m_requestTravelNs;
    std::atomic<int64_t> m_firstRequestNs{0};
    std::atomic<int64_t> m_eotNs{0};
    std::atomic<int64_t> m_firstPacketNs{0};
    std::atomic<int64_t> m_lastAnswerNs{0};
    std::atomic<int64_t> m_turnaroundNs{0};
    std::atomic<int64_t> m_turnarounds{0};
    size_t m_packetLeft = 0;
};

// A sender or receiver in directory, on the line's ends, its diagnostics discarded.
ChildLaunch PeerSpec(std::vector<std::string> argv, const std::filesystem::path& directory,
                     int stdinFd, int stdoutFd) {
    ChildLaunch launch;
    launch.argv = std::move(argv);
    launch.workingDir = directory.string();
    launch.stdinFd = stdinFd;
    launch.stdoutFd = stdoutFd;
    launch.stderrToNull = true;
    return launch;
}

struct Figures {
    double firstPacketMs = 0;  // from the sender's start
    double efficiency = 0;
    double turnaroundUs = 0;
    double cpuSeconds = 0;
    bool intact = false;
};

class CBenchLine {
  public:
    CBenchLine(const std::filesystem::path& directory, LineTiming timing)
        : m_directory(directory), m_bytesPerSecond(timing.bytesPerSecond), m_phases(timing) {
        if (pipe2(m_toRx, O_CLOEXEC) != 0 || pipe2(m_fromRx, O_CLOEXEC) != 0) std::abort();
        // Raw from the start, as a serial port is: a request that came before the sender set
        // its own modes would otherwise be echoed back and held for a line's end.
        termios raw{};
        tcgetattr(m_pty.Slave(), &raw);
        cfmakeraw(&raw);
        tcsetattr(m_pty.Slave(), TCSANOW, &raw);
        m_relay = std::make_unique<CPacedRelay>(
            m_pty.Master(), m_pty.Master(), m_fromRx[0], m_toRx[1], timing,
            [this](CPacedRelay::Direction direction, const uint8_t* data, size_t size,
                   int64_t atNs) { m_phases.Observe(direction, data, size, atNs); });
    }
    ~CBenchLine() {
        m_relay.reset();
        for (int fd : {m_toRx[0], m_toRx[1], m_fromRx[0], m_fromRx[1]}) close(fd);
    }

    CPtyPair& Pty() { return m_pty; }
    void StartReceiver() {
        m_rx = std::make_unique<CChildProcess>();
        m_rx->Start(PeerSpec({kReceiver, "-X", "-c", "-q", "-y", "received.bin"}, m_directory,
                             m_toRx[0], m_fromRx[1]));
    }
    // Whether rx ended well with the data, padded, in its file.
    bool ReceiverGot(const Bytes& data) {
        if (m_rx->Wait(kPeerExitLimitMs).status != 0) return false;
        std::ifstream file(m_directory / "received.bin", std::ios::binary);
        const Bytes received{std::istreambuf_iterator<char>(file),
                             std::istreambuf_iterator<char>()};
        return received.size() >= data.size() &&
               std::equal(data.begin(), data.end(), received.begin());
    }
    double TurnaroundMicroseconds() const { return m_phases.MeanTurnaroundMicroseconds(); }
    double Efficiency() const {
        if (!m_phases.Complete()) return 0;
        return static_cast<double>(kPayload) / (m_bytesPerSecond * m_phases.DataPhaseSeconds());
    }
    // From startNs to the sender's first packet on the line.
    double MillisecondsToFirstPacket(int64_t startNs) const {
        return static_cast<double>(m_phases.FirstPacketNs() - startNs) / 1e6;
    }

  private:
    std::filesystem::path m_directory;
    double m_bytesPerSecond;
    CPtyPair m_pty;
    CPhaseClock m_phases;
    int m_toRx[2] = {-1, -1};
    int m_fromRx[2] = {-1, -1};
    std::unique_ptr<CPacedRelay> m_relay;
    std::unique_ptr<CChildProcess> m_rx;
};

// Our sender runs in a process of its own, as sx does, so that both are measured alike.
int SendAsChild(const std::string& port, const std::string& file) {
    CSerialLink link(port, kBaudRate, nullptr, nullptr);
    if (!link.IsOpen()) return 100;
    return link.SendXmodemFile(file);
}

Figures RunOurs(const std::filesystem::path& directory, LineTiming timing, const Bytes& data,
                const char* file = "sent.bin") {
    CBenchLine line(directory, timing);
    line.StartReceiver();
    const int64_t startNs = CPacedRelay::NowNs();
    const ChildResult ours =
        RunChild(PeerSpec({SelfPath(), kSendMode, line.Pty().SlavePath(), file}, directory,
                          line.Pty().Slave(), line.Pty().Slave()),
                 kPeerExitLimitMs);
    Figures figures;
    figures.firstPacketMs = line.MillisecondsToFirstPacket(startNs);
    const bool sent = ours.status == LINK_OK;
    figures.cpuSeconds = CpuSeconds(ours.usage);
    figures.intact = sent && line.ReceiverGot(data);
    figures.efficiency = line.Efficiency();
    figures.turnaroundUs = line.TurnaroundMicroseconds();
    return figures;
}

Figures RunSx(const std::filesystem::path& directory, LineTiming timing, const Bytes& data,
              const char* file = "sent.bin") {
    CBenchLine line(directory, timing);
    line.StartReceiver();
    const int64_t startNs = CPacedRelay::NowNs();
    const ChildResult sx = RunChild(
        PeerSpec({kSender, "-X", "-q", file}, directory, line.Pty().Slave(), line.Pty().Slave()),
        kPeerExitLimitMs);
    Figures figures;
    figures.firstPacketMs = line.MillisecondsToFirstPacket(startNs);
    const bool sent = sx.status == 0;
    figures.cpuSeconds = CpuSeconds(sx.usage);
    figures.intact = sent && line.ReceiverGot(data);
    figures.efficiency = line.Efficiency();
    figures.turnaroundUs = line.TurnaroundMicroseconds();
    return figures;
}

// The sender's wait for a receiver that never answers, until its timer runs out.
void MeasureSilentWait() {
    CPtyPair pty;
    CSerialLink link(pty.SlavePath(), kBaudRate, nullptr, nullptr);
    const Bytes data(128, 0x55);
    const int64_t wallBefore = SystemClock().NowMilliseconds();
    const double cpuBefore = ThreadCpuSeconds();
    const int32_t result = link.SendXmodemBuffer(data.data(), static_cast<int32_t>(data.size()));
    const double cpu = ThreadCpuSeconds() - cpuBefore;
    const double wall = static_cast<double>(SystemClock().NowMilliseconds() - wallBefore) / 1e3;
    std::printf(
        "\nsilent receiver: result %d after %.2f s of waiting, %.4f s of CPU (%.3f%% of a core)\n",
        result, wall, cpu, 100.0 * cpu / wall);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One packet from each sender, alternating, with the receiver already asking: the time from
// the sender's start to its packet on the line is what starting and opening the port cost.
// (The exit is no measure: rx takes a second to acknowledge sx's end of file.)
void MeasureStartUp(const std::filesystem::path& directory) {
    const Bytes packet(kOnePacket, 'x');
    std::ofstream(directory / "packet.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(packet.data()), kOnePacket);
    const LineTiming timing{921600.0 / 10.0, 0};
    std::vector<double> ours;
    std::vector<double> sx;
    for (int run = 0; run < kStartUpRuns; ++run) {
        ours.push_back(RunOurs(directory, timing, packet, "packet.bin").firstPacketMs);
        sx.push_back(RunSx(directory, timing, packet, "packet.bin").firstPacketMs);
    }
    std::printf(
        "\none %zu-byte packet, start to the packet on the line, median of %d: ours %.2f ms, "
        "sx %.2f ms, ratio %.2f (goal: <= %.1f)\n",
        kOnePacket, kStartUpRuns, Median(ours), Median(sx), Median(ours) / Median(sx),
        kStartUpGoal);
}

void PrintRow(const char* latency, int run, const Figures& ours, const Figures& sx) {
    std::printf("%-14s %3d  %8.4f %8.4f %6.3f   %8.4f %8.4f %6.3f   %7.0f %7.0f   %s\n", latency,
                run, ours.efficiency, sx.efficiency, ours.efficiency / sx.efficiency,
                ours.cpuSeconds, sx.cpuSeconds,
                sx.cpuSeconds > 0 ? ours.cpuSeconds / sx.cpuSeconds : 0.0, ours.turnaroundUs,
                sx.turnaroundUs, ours.intact && sx.intact ? "ok" : "DATA MISMATCH");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == kSendMode) return SendAsChild(argv[2], argv[3]);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("xmodem_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    Bytes data(kPayload);
    unsigned state = 12345;
    for (uint8_t& byte : data)
        byte = static_cast<uint8_t>((state = state * 1103515245 + 12345) >> 16);
    std::ofstream(directory / "sent.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));

    std::printf(
        "256 KiB to rx; efficiency = payload / (byte rate x time from rx's first C to the EOT)"
        " (goal: ratio >= 0.99)\n");
    std::printf("%-14s %3s  %8s %8s %6s   %8s %8s %6s   %7s %7s\n", "line", "run", "eff ours",
                "eff sx", "ratio", "cpu ours", "cpu sx", "ratio", "turn us", "turn sx");
    struct Line {
        int baud;
        int latencyMs;
    };
    for (const Line& bench : {Line{115200, 0}, Line{115200, 1}, Line{921600, 0}}) {
        const LineTiming timing{bench.baud / 10.0, static_cast<int64_t>(bench.latencyMs) * 1000000};
        const std::string label =
            std::to_string(bench.baud) + " " + std::to_string(bench.latencyMs) + " ms";
        for (int run = 1; run <= runs; ++run) {
            const Figures ours = RunOurs(directory, timing, data);
            const Figures sx = RunSx(directory, timing, data);
            PrintRow(label.c_str(), run, ours, sx);
            std::fflush(stdout);
        }
    }
    MeasureStartUp(directory);
    MeasureSilentWait();
    std::filesystem::remove_all(directory);
    return 0;
}
