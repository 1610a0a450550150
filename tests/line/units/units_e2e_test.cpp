// A station ties scanned unit serials to the boards it flashes: scans on standard input and on
// a FIFO, boards plugged in as links in a watched folder.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "line_fixture.h"

namespace {

// Longest wait, in milliseconds, for a marker in the station's output; kRowMs bounds the wait for
// journal rows and kStopMs the wait for the exit after SIGTERM.
constexpr int kReadyMs = 20000;
constexpr int kRowMs = 40000;
constexpr int kStopMs = 30000;
// Arguments Plug hands to StartDevice; the connect timeout of 300000 ms outlasts every wait in
// this test, the longest being 40000 ms.
const std::vector<std::string> kStays = {"--then", "success", "--connect-timeout-ms", "300000"};

class UnitsE2E : public LineE2E {
  protected:
    void SetUp() override {
        LineE2E::SetUp();
        std::filesystem::create_directories(Path("slots"));
        // The read end becomes the station's standard input in StartStation, and
        // ScanOnStandardInput writes to the other end; TearDown closes both.
        ASSERT_EQ(pipe(m_stdin), 0);
    }
    void TearDown() override {
        for (int fd : m_stdin) close(fd);
    }
    std::string Link(const std::string& name) const { return Path("slots/" + name); }
    void Plug(const std::string& name) {
        const std::string port = StartDevice(kStays);
        // The link's name has to match the slot-* pattern passed to --watch, or the station never
        // sees the board.
        ASSERT_EQ(symlink(port.c_str(), Link(name).c_str()), 0) << name;
    }
    void StartStation(CChildProcess& line, const std::vector<std::string>& more) {
        std::vector<std::string> args = {"--out",   Out(),          "--station", "bay-1",
                                         "--watch", Link("slot-*"), "--scans",   "-",
                                         "--scans", Fifo()};
        args.insert(args.end(), more.begin(), more.end());
        ChildLaunch launch = Launcher(args);
        launch.extraEnv.push_back("ORVANE_LINE_SETTLE_MS=200");
        launch.stdinFd = m_stdin[0];
        ASSERT_EQ(line.Start(launch), "");
        // Waits on standard error for the line that ends the start-up text, then checks that the
        // text read up to it says the station is watching.
        const std::string said = line.ReadUntil(ChildStream::Err, "Ctrl-C stops", kReadyMs);
        ASSERT_NE(said.find("watching"), std::string::npos) << said;
    }
    void ScanOnStandardInput(const std::string& line) {
        const std::string text = line + "\n";
        ASSERT_EQ(write(m_stdin[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void ScanOnFifo(const std::string& line) {
        // Opening a FIFO write-only with O_NONBLOCK fails with ENXIO when no reader has it open,
        // so the assertion fails at once instead of blocking if the station has not opened its
        // scan FIFO.
        const int fd = open(Fifo().c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        const std::string text = line + "\n";
        // EXPECT rather than ASSERT, so the descriptor is still closed when the write falls short.
        EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fd);
    }
    std::string Fifo() const { return Path("tmp/scans"); }
    std::string Journal() const { return DefaultJournal("bay-1"); }
    // Polls the journal every 50 ms until it holds at least count rows or kRowMs has passed, and
    // returns whatever it read last, which may be fewer rows; with count 0 it returns after the
    // first read.
    std::vector<JournalRecord> WaitForRows(size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRowMs);
        std::vector<JournalRecord> rows;
        for (;;) {
            // Before the first row the journal may not exist yet, and that counts as no rows.
            rows = std::filesystem::exists(Journal()) ? ReadJournal(Journal())
                                                      : std::vector<JournalRecord>{};
            if (rows.size() >= count || std::chrono::steady_clock::now() > deadline) return rows;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

  private:
    int m_stdin[2] = {-1, -1};
};

TEST_F(UnitsE2E, ScansOnStandardInputAndTheFifoNameTheBoardsAndARequiredScanHoldsOne) {
    CChildProcess line;
    // With --scan-keep 5, the scan nobody takes is dropped with the "within 5 s" text checked
    // below.
    StartStation(line, {"--require-scan", "--scan-keep", "5"});

    // Plugged in without a scan: it waits, woken by nothing, until the scan comes.
    Plug("slot-a");
    line.ReadUntil(ChildStream::Out, "slot-a: waiting (scan the board)", kReadyMs);
    // Returns on its first read, so this checks that no row exists yet while the board waits for
    // its scan.
    EXPECT_TRUE(WaitForRows(0).empty());
    ScanOnStandardInput("SN-000123");
    std::vector<JournalRecord> rows = WaitForRows(1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("slot"), "slot-a");
    EXPECT_EQ(rows[0].at("unit_serial"), "SN-000123");
    EXPECT_EQ(rows[0].at("result"), "ok") << rows[0].at("why");

    // Scanned before the board, for the slot the FIFO's line names.
    ScanOnFifo("slot-b SN-000124");
    line.ReadUntil(ChildStream::Out, "scan SN-000124: for the board in slot-b", kReadyMs);
    Plug("slot-b");
    rows = WaitForRows(2);
    ASSERT_EQ(rows.size(), 2u) << line.ReadUntil(ChildStream::Out, "", 0)
                               << line.ReadUntil(ChildStream::Err, "", 0);
    EXPECT_EQ(rows[1].at("slot"), "slot-b");
    EXPECT_EQ(rows[1].at("unit_serial"), "SN-000124");

    // A scan that no board takes is dropped after --scan-keep, and said.
    ScanOnStandardInput("SN-000125");
    const std::string said = line.ReadUntil(ChildStream::Out, "scan SN-000125 dropped", kReadyMs);
    EXPECT_NE(said.find("scan SN-000125 dropped: no board took it within 5 s"), std::string::npos)
        << said;

    // SIGTERM should end the station with status 0; the summary counts only the two boards that
    // were flashed, and the dropped scan SN-000125 appears in neither count.
    kill(line.Pid(), SIGTERM);
    const ChildResult result = line.Wait(kStopMs);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("Units: passed 2, failed 0, first-pass yield 100% (2 of 2)."),
              std::string::npos)
        << result.out;
    EXPECT_NE(ReadText(Out() + "/summary.txt").find("Units: passed 2, failed 0"),
              std::string::npos);
}

}  // namespace
