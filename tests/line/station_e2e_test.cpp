// The station against simulated devices that the test plugs in and out: links made and
// removed in a watched folder.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "line_fixture.h"

namespace {

// Time limits in milliseconds: for the station to say it watches, for a journal row to appear, for
// the station to exit after a signal, and for its child processes to be gone.
constexpr int kReadyMs = 20000;
constexpr int kRowMs = 40000;
constexpr int kStopMs = 30000;
constexpr int kGoneMs = 10000;
// A simulated device ends once its host closed the line; these stay plugged in after their
// run, ready for another (which a second flash would get, and the journal would show). A
// pseudo-terminal that went could also give its number, and so an old link, to the next one.
const std::vector<std::string> kStays = {"--then", "success", "--connect-timeout-ms", "300000"};
// Like kStays but with a byte rate set; the tests use it where a run must still be going when they
// unplug its device or stop the station.
const std::vector<std::string> kSlowLine = {"--byte-rate",          "3000",  "--then", "success",
                                            "--connect-timeout-ms", "300000"};

// Adds a slots folder that the station watches; a symbolic link in it stands for a plugged-in
// device.
class StationE2E : public LineE2E {
  protected:
    void SetUp() override {
        LineE2E::SetUp();
        // Plug needs the folder to exist, since symlink fails in a missing directory.
        std::filesystem::create_directories(Slots());
    }
    std::string Slots() const { return Path("slots"); }
    std::string Link(const std::string& name) const { return Slots() + "/" + name; }
    void Plug(const std::string& name, const std::string& port) {
        // Symlink fails if the name already exists, so a slot must be unlinked before it is
        // plugged again, as slot-3 is.
        ASSERT_EQ(symlink(port.c_str(), Link(name).c_str()), 0) << name;
    }
    // The station, ready once it said it watches.
    void StartStation(CChildProcess& line, std::vector<std::string> more = {}) {
        // The station is named bay-1, which Journal() relies on, and watches only names matching
        // slot-*.
        std::vector<std::string> args = {"--out", Out(),     "--station",
                                         "bay-1", "--watch", Slots() + "/slot-*"};
        args.insert(args.end(), more.begin(), more.end());
        ChildLaunch launch = Launcher(args);
        // The station gets a settle time of 200 ms through its environment.
        launch.extraEnv.push_back("ORVANE_LINE_SETTLE_MS=200");
        ASSERT_EQ(line.Start(launch), "");
        // Start returned an empty string on success; the station is ready once its stderr reaches
        // the Ctrl-C hint.
        const std::string said = line.ReadUntil(ChildStream::Err, "Ctrl-C stops", kReadyMs);
        // Checks that the echoed watch pattern is this test's folder, so a wrong folder fails here
        // rather than as missing rows later.
        ASSERT_NE(said.find("watching " + Slots() + "/slot-*"), std::string::npos) << said;
    }
    std::string Journal() const { return DefaultJournal("bay-1"); }
    // The journal's rows once it holds count of them (or whatever it holds after kRowMs).
    std::vector<JournalRecord> WaitForRows(size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRowMs);
        std::vector<JournalRecord> rows;
        for (;;) {
            // The journal file may not exist before the first row, so a missing file counts as
            // zero rows.
            rows = std::filesystem::exists(Journal()) ? ReadJournal(Journal())
                                                      : std::vector<JournalRecord>{};
            // Returns as soon as there are at least count rows, possibly more, so callers assert
            // the exact size; after the deadline it returns what it has, so a shortfall fails as a
            // size mismatch instead of hanging.
            if (rows.size() >= count || std::chrono::steady_clock::now() > deadline) return rows;
            // Polls the journal every 50 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
};

TEST_F(StationE2E, DevicesPluggedInOneAfterAnotherAreEachFlashedOnceAndAnUnpluggedOneReArms) {
    // Plugged in before the station starts, so the station only reports it and gives it no journal
    // row.
    Plug("slot-early", StartDevice(kStays));  // there at the start: left alone
    CChildProcess line;
    StartStation(line);
    // Waits for that report so the unplug below comes after the station has seen the device.
    line.ReadUntil(ChildStream::Out, "slot-early: waiting (there at the start", kReadyMs);
    ASSERT_EQ(unlink(Link("slot-early").c_str()), 0);
    for (int i = 0; i < 3; ++i) {
        Plug("slot-" + std::to_string(i), StartDevice(kStays));
        // Iteration i plugs one more device and expects i+1 rows: 1, then 2, then 3.
        const std::vector<JournalRecord> rows = WaitForRows(i + 1);
        ASSERT_EQ(rows.size(), static_cast<size_t>(i + 1));
        EXPECT_EQ(rows.back().at("slot"), "slot-" + std::to_string(i));
        // The row's port is the link in the slots folder, not the pseudo-terminal the link points
        // at.
        EXPECT_EQ(rows.back().at("port"), Link("slot-" + std::to_string(i)));
        EXPECT_EQ(rows.back().at("result"), "ok") << rows.back().at("why");
        EXPECT_EQ(rows.back().at("station"), "bay-1");
        EXPECT_EQ(rows.back().at("attempt"), "1");
    }
    // All stay plugged in: slot-0 has stayed through two more devices' settling and runs.
    EXPECT_EQ(WaitForRows(3).size(), 3u);

    // Unplugged in the middle of its run: the link goes and the line hangs up.
    Plug("slot-3", StartDevice(kSlowLine));
    // Waits until the run's log shows it under way before unplugging.
    ASSERT_TRUE(WaitForText(Out() + "/slot-3/attempt-1.log", "Serial ", 2, kRowMs));
    // The link goes before the device is killed, as a port vanishes when a real device is pulled;
    // the row must then give the unplugged reason.
    ASSERT_EQ(unlink(Link("slot-3").c_str()), 0);
    kill(Device(4).Pid(), SIGKILL);
    std::vector<JournalRecord> rows = WaitForRows(4);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3].at("slot"), "slot-3");
    EXPECT_EQ(rows[3].at("result"), "failed");
    EXPECT_TRUE(rows[3].at("why").starts_with("The device was unplugged before its run ended. "))
        << rows[3].at("why");
    // The slot is armed again: the next device in it is flashed.
    Plug("slot-3", StartDevice(kStays));
    rows = WaitForRows(5);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[4].at("slot"), "slot-3");
    EXPECT_EQ(rows[4].at("result"), "ok");
    EXPECT_EQ(rows[4].at("attempt"), "1");
    // The new device's attempt is 1, yet its log is attempt-2 in the slot's folder, since the
    // failed run used attempt-1.
    EXPECT_EQ(rows[4].at("log_path"), Out() + "/slot-3/attempt-2.log");

    kill(line.Pid(), SIGTERM);
    const ChildResult result = line.Wait(kStopMs);
    ASSERT_FALSE(result.timedOut);
    // SIGTERM with every run finished gives exit status 0.
    EXPECT_EQ(result.status, 0) << result.out << result.err;  // no run had to be stopped
    EXPECT_NE(result.out.find("slot-early: waiting (there at the start: unplug it to flash it)"),
              std::string::npos)
        << result.out;
    // Running totals are printed as rows come: 3 of 3 passed, then 4 with the unplugged one
    // failed.
    EXPECT_NE(result.out.find("passed 3, failed 0, total 3\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("passed 3, failed 1, total 4\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("slot-3: waiting\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Devices: passed 4, failed 1, total 5."), std::string::npos)
        << result.out;
    // Stopping the station adds no journal row.
    EXPECT_EQ(WaitForRows(5).size(), 5u);
    // Every child process the station named must be gone within kGoneMs, and no channel folder may
    // be left in the temporary folder.
    EXPECT_TRUE(AllGone(ChildPids(result.out), kGoneMs));
    EXPECT_EQ(LeftChannelFolders(Tmp()), std::vector<std::string>{});
}

TEST_F(StationE2E, OnlyTerminalDevicesAreFlashedAndAnythingElseIsLeftAloneWithOneLine) {
    CChildProcess line;
    StartStation(line, {"--now"});
    {
        // The stream is closed at the end of the block, so the file has its contents before
        // anything links to it.
        std::ofstream notes(Link("slot-notes.txt"));
        notes << "copied here by mistake\n";
    }
    ASSERT_EQ(mkfifo(Link("slot-fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(Link("slot-folder"));
    Plug("slot-null", "/dev/null");
    // A link is judged by its target: this one is reported as a regular file.
    Plug("slot-to-notes", Link("slot-notes.txt"));
    Plug("slot-real", StartDevice(kStays));
    const std::vector<JournalRecord> rows = WaitForRows(1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("slot"), "slot-real");
    EXPECT_EQ(rows[0].at("result"), "ok") << rows[0].at("why");
    kill(line.Pid(), SIGTERM);
    const ChildResult result = line.Wait(kStopMs);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(ReadJournal(Journal()).size(), 1u);
    const std::vector<std::pair<std::string, std::string>> leftAlone = {
        {"slot-notes.txt", "a regular file"},
        {"slot-fifo", "a FIFO"},
        {"slot-folder", "a folder"},
        {"slot-null", "a character device that is no terminal"},
        {"slot-to-notes", "a regular file"}};
    // Each thing that is not a terminal device must be reported once and never get a slot state
    // line.
    for (const auto& [name, what] : leftAlone) {
        const std::string said = Link(name) + ": " + what + ", not a terminal device: left alone";
        const size_t at = result.out.find(said);
        EXPECT_NE(at, std::string::npos) << said << "\n" << result.out;
        // Searching again from one past the first match finds a second report.
        EXPECT_EQ(result.out.find(said, at + 1), std::string::npos) << "told twice: " << said;
        for (const char* state : {": waiting", ": queued", ": starting", ": failed"}) {
            EXPECT_EQ(result.out.find(name + state), std::string::npos) << "a slot for " << name;
        }
    }
    EXPECT_NE(result.out.find("Devices: passed 1, failed 0, total 1."), std::string::npos)
        << result.out;
}

TEST_F(StationE2E, StoppingAStationStopsItsRunsAndRecordsThem) {
    CChildProcess line;
    StartStation(line, {"--now"});
    Plug("slot-a", StartDevice(kSlowLine));
    ASSERT_TRUE(WaitForText(Out() + "/slot-a/attempt-1.log", "Serial ", 2, kRowMs));
    kill(line.Pid(), SIGINT);
    const ChildResult result = line.Wait(kStopMs);
    ASSERT_FALSE(result.timedOut);
    // Stopping with SIGINT while a run is going gives exit status 3, against 0 in the first test
    // where nothing was running.
    EXPECT_EQ(result.status, 3) << result.out << result.err;
    const std::vector<JournalRecord> rows = ReadJournal(Journal());
    ASSERT_EQ(rows.size(), 1u);
    // The interrupted run is still recorded, with result stopped.
    EXPECT_EQ(rows[0].at("result"), "stopped");
    EXPECT_NE(result.out.find("Devices: passed 0, failed 0, stopped 1, total 1."),
              std::string::npos)
        << result.out;
    EXPECT_TRUE(AllGone(ChildPids(result.out), kGoneMs));
    EXPECT_EQ(LeftChannelFolders(Tmp()), std::vector<std::string>{});
}

}  // namespace
