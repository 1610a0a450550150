// The launcher against simulated devices: endings side by side, retries, Ctrl-C and SIGKILL.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <tuple>

#include "line_fixture.h"
#include "open_by.h"
#include "pty_pair.h"

namespace {

// Limits in milliseconds: for a run to reach its handshake, for the launcher to stop after a
// signal, and for child processes to disappear.
constexpr int kHandshakeMs = 20000;
constexpr int kStopMs = 30000;
constexpr int kGoneMs = 10000;
// A slow line keeps runs going long enough to be stopped in the middle: 70 KB at 3000 B/s.
const std::vector<std::string> kSlowLine = {"--byte-rate", "3000"};

// How one port is expected to end, as the journal and summary record it.
struct Ending {
    std::string port;
    std::string result;
    int status;
    std::string code;  // as the journal holds it
    std::string stage;
    std::string detail;
};

// The folder of a pseudo-terminal's slot in the output folder: "/dev/pts/3" has "pts_3".
std::string FolderOf(const std::string& out, const std::string& port) {
    // substr(5) drops the five characters of "/dev/", so only ports under /dev give the right
    // folder.
    std::string name = port.substr(5);
    std::replace(name.begin(), name.end(), '/', '_');
    return out + "/" + name;
}

// A terminal's columns: UTF-8 continuation bytes take none.
size_t TerminalColumns(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character. "…" is three bytes, but only its
        // first byte counts, so it takes one column.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

size_t Count(const std::string& text, const std::string& part) {
    size_t found = 0;
    // The search resumes one byte after each match, so overlapping matches count: "aa" occurs
    // twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

std::string FileOf(const nlohmann::json& attempt, const char* which) {
    return attempt["files"][which].get<std::string>();
}

TEST_F(LineE2E, FourDevicesWithMixedEndingsAreEachRecordedAsTheyEnded) {
    const std::string ok = StartDevice({});
    const std::string error = StartDevice({"--scenario", "error"});
    const std::string silent = StartDevice({"--scenario", "silent"});
    // A path that does not exist, so the launcher fails to open it.
    const std::string missing = Path("no-such-port");

    const ChildResult line =
        RunChild(Launcher({"--out", Out(), "--station", "bench-7", ok, error, silent, missing}),
                 kLauncherTimeoutMs);
    ASSERT_FALSE(line.timedOut);
    EXPECT_EQ(line.status, 1) << line.out << line.err;  // some failed

    const std::vector<Ending> endings = {
        {ok, "ok", 0, "0", "0", "0"},
        {error, "failed", 128, "2048", "8", "0"},
        {silent, "failed", 51, "771", "3", "3"},
        {missing, "failed", 17, "257", "1", "1"},
    };
    // One plain line per state change, each naming its slot; the last says how it ended.
    for (const Ending& e : endings) {
        // Ports outside /dev, like `missing`, keep their full path as the slot.
        const std::string slot = e.port.starts_with("/dev/") ? e.port.substr(5) : e.port;
        // Why in words first, then the codes.
        const std::string last =
            e.result == "ok" ? slot + ": ok: "
                             : " (status " + std::to_string(e.status) + ", code " + e.code + ")\n";
        if (e.result != "ok") {
            EXPECT_NE(line.out.find(slot + ": failed: "), std::string::npos) << line.out;
        }
        EXPECT_NE(line.out.find(slot + ": starting (" + e.port + ", process "), std::string::npos)
            << line.out;
        EXPECT_NE(line.out.find(last), std::string::npos) << last << "\n" << line.out;
    }
    EXPECT_NE(line.out.find("4 ports: 1 flashed, 3 failed."), std::string::npos) << line.out;

    // The journal is named after the station, with one row per port.
    const std::vector<JournalRecord> rows = ReadJournal(DefaultJournal("bench-7"));
    ASSERT_EQ(rows.size(), 4u);
    const nlohmann::json summary = nlohmann::json::parse(ReadText(Out() + "/summary.json"));
    ASSERT_EQ(summary["ports"].size(), 4u);
    EXPECT_EQ(summary["exit_status"], 1);
    // The summary lists ports in command-line order, so summary["ports"][i] pairs with endings[i].
    for (size_t i = 0; i < endings.size(); ++i) {
        const Ending& e = endings[i];
        const nlohmann::json& port = summary["ports"][i];
        EXPECT_EQ(port["port"], e.port);
        ASSERT_EQ(port["attempts"].size(), 1u);
        const nlohmann::json& attempt = port["attempts"][0];
        EXPECT_EQ(attempt["result"], e.result) << e.port;
        EXPECT_EQ(attempt["exit_status"], e.status) << e.port;
        EXPECT_EQ(std::to_string(attempt["stage"].get<int>()), e.stage) << e.port;
        EXPECT_EQ(std::to_string(attempt["detail"].get<int>()), e.detail) << e.port;
        EXPECT_FALSE(attempt["meaning"].get<std::string>().empty()) << e.port;

        // Rows are matched by port, so the journal's row order does not matter.
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const JournalRecord& r) {
            return r.at("port") == e.port;
        });
        ASSERT_NE(row, rows.end()) << e.port;
        EXPECT_EQ(row->at("result"), e.result);
        EXPECT_EQ(row->at("exit_status"), std::to_string(e.status));
        EXPECT_EQ(row->at("code"), e.code);
        EXPECT_EQ(row->at("stage"), e.stage);
        EXPECT_EQ(row->at("detail"), e.detail);
        EXPECT_EQ(row->at("meaning"), attempt["meaning"]);
        EXPECT_EQ(row->at("station"), "bench-7");
        EXPECT_EQ(row->at("attempt"), "1");
        EXPECT_EQ(row->at("baud_rate"), "115200");
        EXPECT_EQ(row->at("block_size"), "32768");
        EXPECT_EQ(row->at("base_address"), "16777216");
        // Only the id's length is checked.
        EXPECT_EQ(row->at("attempt_id").size(), 36u);
        EXPECT_EQ(row->at("log_path"), FileOf(attempt, "log"));

        // Each child's log came through its own FIFO into its own file.
        const std::string log = ReadText(FileOf(attempt, "log"));
        if (e.port == missing) {
            EXPECT_EQ(log, "Error reported from serial port during open.\n");
        } else {
            // The log must begin with two "Serial" lines carrying the same word, which the
            // backreference \1 requires.
            EXPECT_TRUE(std::regex_search(log, std::regex("^Serial (\\S+)\nSerial \\1\n"))) << log;
        }
    }
    // The journal is expected in write-ahead-log mode with user_version 4.
    EXPECT_EQ(QueryJournal(DefaultJournal("bench-7"), "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(QueryJournal(DefaultJournal("bench-7"), "PRAGMA user_version"), "4");
    const std::string text = ReadText(Out() + "/summary.txt");
    EXPECT_NE(text.find("code 2048 (stage 8, detail 0): the device reported \"ERROR:\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("orvaneflash-line --station=bench-7 --journal="), std::string::npos);
    // Every child process id printed in the output must be gone within kGoneMs.
    EXPECT_TRUE(AllGone(ChildPids(line.out), kGoneMs));
    EXPECT_EQ(LeftChannelFolders(Tmp()), std::vector<std::string>{});
    EXPECT_NE(DeviceReports()[0].find("result=ok"), std::string::npos);
}

TEST_F(LineE2E, OnATerminalTheTableIsRedrawnInPlaceOnlyWhenItChanges) {
    const std::string ok = StartDevice({});
    const std::string error = StartDevice({"--scenario", "error"});
    CPtyPair terminal;
    ChildLaunch launch = Launcher({"--out", Out(), ok, error});
    // The launcher's standard output is the pseudo-terminal, so it writes the redrawn table
    // instead of plain lines.
    launch.stdoutFd = terminal.Slave();
    CChildProcess line;
    ASSERT_EQ(line.Start(launch), "");
    std::string shown;
    while (line.Running()) shown = terminal.ReadUntil("\x01", std::chrono::milliseconds(100));
    const ChildResult result = line.Wait(kLauncherTimeoutMs);
    shown = terminal.ReadUntil("\x01", std::chrono::milliseconds(200));
    EXPECT_EQ(result.status, 1) << result.err;

    // Each frame after the first climbs over the heading and the rows it drew before.
    const size_t frames = Count(shown, "\rSLOT ");
    ASSERT_GE(frames, 2u) << shown;
    // One cursor-up per frame after the first. The table is three or four lines tall, so either
    // count is accepted.
    EXPECT_EQ(Count(shown, "\r\x1b[3A") + Count(shown, "\r\x1b[4A"), frames - 1) << shown;
    // At most ten frames a second, and one a second for the clocks.
    EXPECT_LE(frames, static_cast<size_t>(result.seconds * 11) + 2) << frames;
    const size_t lastFrame = shown.rfind("\rSLOT ");
    const std::string last = shown.substr(lastFrame);
    const std::string okSlot = ok.substr(5);
    const std::string errorSlot = error.substr(5);
    EXPECT_TRUE(std::regex_search(last, std::regex("\r" + okSlot + " +- +ok "))) << last;
    // Why in words first, the codes after them; a full row goes on in the line under it.
    const std::string joined = std::regex_replace(last, std::regex("\u2026\x1b\\[K\n\r    "), "");
    EXPECT_TRUE(std::regex_search(
        joined, std::regex("\r" + errorSlot +
                           " +- +failed +The device reported an error: \u2026 "
                           "Flash controller reports a fault \\(status 128, code 2048\\)")))
        << last;
    EXPECT_NE(last.find("2 ports: 1 flashed, 1 failed."), std::string::npos) << last;
    // No line is wider than the terminal less one column (80 when it does not say).
    const std::regex drawnLine("\r([^\r\x1b]*)\x1b\\[K");
    for (std::sregex_iterator m(shown.begin(), shown.end(), drawnLine), end; m != end; ++m) {
        EXPECT_LE(TerminalColumns((*m)[1]), 79u) << (*m)[1];
    }
}

// Seconds since midnight of an RFC 3339 UTC time ("...T04:05:06.789Z").
double DaySeconds(const std::string& utc) {
    const size_t t = utc.find('T');
    // Hours and minutes follow 'T' at offsets 1 and 4, and the seconds, fractions included, at
    // offset 7 for six characters. "T04:05:06.789Z" gives 4·3600 + 5·60 + 6.789 = 14706.789.
    return std::stod(utc.substr(t + 1, 2)) * 3600 + std::stod(utc.substr(t + 4, 2)) * 60 +
           std::stod(utc.substr(t + 7, 6));
}

TEST_F(LineE2E, RetriesAfterABusyPortWaitLongerEachTimeAndSaySo) {
    const std::string port = StartDevice({});
    CChildProcess holder;  // another program has the port open: it is busy
    ChildLaunch cat;
    cat.argv = {"/bin/cat", port};
    ASSERT_EQ(holder.Start(cat), "");
    // The launcher starts only once cat holds the port, so the first attempt finds it busy.
    ASSERT_TRUE(WaitUntilOpenedBy(holder.Pid(), port));

    const ChildResult line =
        RunChild(Launcher({"--out", Out(), "--retry", "2", port}), kLauncherTimeoutMs);
    ASSERT_FALSE(line.timedOut);
    EXPECT_EQ(line.status, 1) << line.out << line.err;
    const std::string slot = port.substr(5);
    EXPECT_NE(line.out.find(slot + ": queued #2 after "), std::string::npos) << line.out;
    // The retry waits grow from 1 s to 2 s.
    EXPECT_NE(line.out.find("; next try in 1 s\n"), std::string::npos) << line.out;
    EXPECT_NE(line.out.find("; next try in 2 s\n"), std::string::npos) << line.out;
    const std::vector<JournalRecord> rows = ReadJournal(DefaultJournal());
    // One first attempt plus two retries.
    ASSERT_EQ(rows.size(), 3u);
    for (size_t i = 1; i < rows.size(); ++i) {
        double gap =
            DaySeconds(rows[i].at("started_utc")) - DaySeconds(rows[i - 1].at("ended_utc"));
        if (gap < 0) gap += 24 * 3600;  // past midnight
        // The gap before attempt i + 1 must be at least i seconds: 1 s before the second attempt,
        // 2 s before the third.
        EXPECT_GE(gap, static_cast<double>(i)) << "before attempt " << i + 1;
    }
}

TEST_F(LineE2E, ARetryTurnsAOneTimeFailureIntoSuccessButNeverRetriesAMissingPort) {
    // The device reports an error once and succeeds on the next run.
    const std::string flaky = StartDevice({"--scenario", "error", "--then", "success"});
    const std::string missing = Path("no-such-port");

    const ChildResult line =
        RunChild(Launcher({"--out", Out(), "--retry", "2", flaky, missing}), kLauncherTimeoutMs);
    ASSERT_FALSE(line.timedOut);
    EXPECT_EQ(line.status, 1) << line.out << line.err;  // the missing port still failed
    const std::string slot = flaky.substr(5);
    EXPECT_TRUE(std::regex_search(
        line.out, std::regex(slot + ": queued #2 after .* \\(status 128, code 2048\\)")))
        << line.out;
    EXPECT_NE(line.out.find(slot + ": ok #2: "), std::string::npos) << line.out;

    std::vector<JournalRecord> rows = ReadJournal(DefaultJournal());
    std::vector<std::tuple<std::string, std::string, std::string>> seen;
    for (const JournalRecord& row : rows)
        seen.emplace_back(row.at("port"), row.at("attempt"), row.at("result"));
    // Sorting makes the comparison independent of the order in which the rows were written.
    std::sort(seen.begin(), seen.end());
    const std::vector<std::tuple<std::string, std::string, std::string>> expected = {
        {flaky, "1", "failed"}, {flaky, "2", "ok"}, {missing, "1", "failed"}};
    EXPECT_EQ(seen, expected);
    // The command for what is left names the missing port only, and the same journal.
    EXPECT_NE(line.out.find("orvaneflash-line --retry=2 --journal=" + DefaultJournal() + " " +
                            missing + "\n"),
              std::string::npos)
        << line.out;
    // rfind looks at the device's last report, the one from its second run.
    EXPECT_NE(DeviceReports()[0].rfind("result=ok"), std::string::npos);
}

TEST_F(LineE2E, AReaderOfStandardOutputThatTakesNothingNeverHoldsTheRuns) {
    const std::string first = StartDevice({});
    const std::string second = StartDevice({});
    int pipeEnds[2];
    // Non-blocking, so the loop below can fill the pipe without hanging.
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK), 0);
    const std::string fill(64 * 1024, 'x');
    // Writes continue until the pipe is full and write fails.
    while (write(pipeEnds[1], fill.data(), fill.size()) > 0) {
    }  // full: a plain write to it would wait for ever
    // O_NONBLOCK is cleared on the shared open file, so the launcher inherits a full pipe on which
    // writes would block.
    fcntl(pipeEnds[1], F_SETFL, 0);
    ChildLaunch launch = Launcher({"--out", Out(), first, second});
    launch.stdoutFd = pipeEnds[1];
    const ChildResult line = RunChild(launch, kLauncherTimeoutMs);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    ASSERT_FALSE(line.timedOut);
    // Both runs still finish ok. The launcher only reports on standard error that the reader fell
    // behind.
    EXPECT_EQ(line.status, 0) << line.err;
    EXPECT_NE(line.err.find("standard output's reader did not keep up"), std::string::npos)
        << line.err;
    const std::vector<JournalRecord> rows = ReadJournal(DefaultJournal());
    ASSERT_EQ(rows.size(), 2u);
    for (const JournalRecord& row : rows) EXPECT_EQ(row.at("result"), "ok");
}

TEST_F(LineE2E, TheChecksWakeNoDeviceWhenNoneCouldBeFlashedUnlessForced) {
    // With the image file removed, the pre-run checks find nothing any device could be flashed
    // with.
    std::filesystem::remove(Path("source509.bin"));
    const std::string port = StartDevice({});

    const ChildResult refused = RunChild(Launcher({"--out", Out(), port}), kLauncherTimeoutMs);
    EXPECT_EQ(refused.status, 4) << refused.out << refused.err;
    EXPECT_NE(refused.err.find("No image file that the device could ask for exists"),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("none is woken"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out, "");  // no child, no table
    // A refusal happens before the output folder is made.
    EXPECT_FALSE(std::filesystem::exists(Out()));

    const ChildResult forced =
        RunChild(Launcher({"--out", Out(), "--force", "--retry", "3", port}), kLauncherTimeoutMs);
    // With --force the device is woken and its run fails, with code 1038 in the journal.
    EXPECT_EQ(forced.status, 1) << forced.out << forced.err;
    const std::vector<JournalRecord> rows = ReadJournal(DefaultJournal());
    ASSERT_EQ(rows.size(), 1u);  // a missing file is never tried again
    EXPECT_EQ(rows[0].at("code"), "1038");
}

TEST_F(LineE2E, ASettingsFileThatLooksMistakenIsToldOnceAndStrictWakesNoDevice) {
    // Appends a misspelled key, with a Windows line ending, to the settings file.
    std::ofstream(Path("orvaneflash.INI"), std::ios::app) << "BaseAdress=0x1000000\r\n";
    const std::string port = StartDevice({});
    const std::string said =
        "sets BaseAdress, which the program does not know, so it is "
        "ignored: did you mean BaseAddress?";

    const ChildResult refused =
        RunChild(Launcher({"--out", Out(), "--strict", port}), kLauncherTimeoutMs);
    EXPECT_EQ(refused.status, 4) << refused.out << refused.err;
    EXPECT_NE(refused.err.find(said), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("--strict"), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(Out()));  // nothing woken, nothing recorded

    // Without --strict: said once, before the wake-up, and the device is flashed.
    const ChildResult flashed = RunChild(Launcher({"--out", Out(), port}), kLauncherTimeoutMs);
    EXPECT_EQ(flashed.status, 0) << flashed.out << flashed.err;
    const size_t at = flashed.err.find(said);
    EXPECT_NE(at, std::string::npos) << flashed.err;
    // Searching again past the first match finds nothing, so the warning appears exactly once.
    EXPECT_EQ(flashed.err.find(said, at + 1), std::string::npos) << flashed.err;
}

TEST_F(LineE2E, CtrlCStopsEveryRunInOrderAndRecordsItStopped) {
    std::vector<std::string> args = {"--out", Out()};
    for (int i = 0; i < 4; ++i) args.push_back(StartDevice(kSlowLine));
    CChildProcess line;
    ASSERT_EQ(line.Start(Launcher(args)), "");
    // Each run is past its handshake once its log holds the two "Serial" rows.
    for (int slot = 0; slot < 4; ++slot) {
        // args begins with "--out" and Out(), so the ports start at index 2.
        const std::string folder = FolderOf(Out(), args[2 + slot]);
        ASSERT_TRUE(WaitForText(folder + "/attempt-1.log", "Serial ", 2, kHandshakeMs)) << folder;
    }
    // SIGINT is what Ctrl-C sends.
    kill(line.Pid(), SIGINT);
    const ChildResult result = line.Wait(kStopMs);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 3) << result.out << result.err;

    const std::vector<JournalRecord> rows = ReadJournal(DefaultJournal());
    ASSERT_EQ(rows.size(), 4u);
    for (const JournalRecord& row : rows) {
        EXPECT_EQ(row.at("result"), "stopped") << row.at("port");
        // Every run stopped at the same stage, with the same code.
        EXPECT_EQ(row.at("code"), "1536");
        EXPECT_EQ(row.at("stage"), "6");
    }
    EXPECT_NE(result.out.find("4 ports: 4 stopped."), std::string::npos) << result.out;
    EXPECT_TRUE(AllGone(ChildPids(result.out), kGoneMs));
    EXPECT_EQ(LeftChannelFolders(Tmp()), std::vector<std::string>{});
    EXPECT_NE(ReadText(Out() + "/summary.txt").find("Stopped by a signal."), std::string::npos);
}

TEST_F(LineE2E, Sigusr1LetsTheRunningBoardsFinishAndStartsNoNewOne) {
    // Slow enough for the signal to come during the run, quick enough to finish soon.
    const std::vector<std::string> args = {
        "--out", Out(), "--jobs", "1", StartDevice({"--byte-rate", "20000"}), StartDevice({})};
    CChildProcess line;
    ASSERT_EQ(line.Start(Launcher(args)), "");
    // args[4] is the first device, after "--out", Out(), "--jobs" and "1".
    const std::string folder = FolderOf(Out(), args[4]);
    ASSERT_TRUE(WaitForText(folder + "/attempt-1.log", "Serial ", 2, kHandshakeMs)) << folder;
    kill(line.Pid(), SIGUSR1);
    const ChildResult result = line.Wait(kLauncherTimeoutMs);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 1) << result.out << result.err;  // one port was never flashed
    const std::vector<JournalRecord> rows = ReadJournal(DefaultJournal());
    // Only the run already going when SIGUSR1 arrived was recorded. The second port never started.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("port"), args[4]);
    EXPECT_EQ(rows[0].at("result"), "ok") << rows[0].at("why");
    EXPECT_NE(result.out.find("2 ports: 1 flashed, 1 not started."), std::string::npos)
        << result.out;
}

// A stand-in for orvaneflash that will not stop: it ignores SIGTERM and waits in a child of
// its own, whose process id it notes.
constexpr const char* kStubbornProgram =
    "#!/bin/sh\n"
    "trap '' TERM\n"
    "sleep 600 &\n"
    "echo $! >> \"$STUBBORN_PIDS\"\n"
    "wait\n";

// A wrapper around orvaneflash that hides its status: whatever the run did, it exits 0.
constexpr const char* kStatusHidingProgram =
    "#!/bin/sh\n"
    "\"$REAL_PROGRAM\" \"$@\"\n"
    "exit 0\n";

TEST_F(LineE2E, AnAttemptIsFlashedOnlyWhenItsStreamAndItsStatusBothSaySo) {
    const std::string program = Path("orvaneflash-wrapper");
    std::ofstream(program) << kStatusHidingProgram;
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const std::string real =
        (std::filesystem::path(LINE_PATH).parent_path() / "orvaneflash").string();
    // The wrapper runs the real program on a device that reports an error and then exits 0.
    // /bin/true exits 0 without writing any event stream. Both must be recorded as failed.
    for (const auto& [stand_in, whyStart] : std::vector<std::pair<std::string, std::string>>{
             {program,
              "orvaneflash ended with status 0 but its event stream says the run failed: "
              "The device reported an error"},
             {"/bin/true", "orvaneflash ended with status 0 but its event stream never told"}}) {
        // Each case gets its own output folder and journal, named after the program file, so their
        // rows do not mix.
        const std::string out = Path("out-" + std::filesystem::path(stand_in).filename().string());
        ChildLaunch launch = Launcher({"--out", out, "--journal", out + ".sqlite", "--program",
                                       stand_in, StartDevice({"--scenario", "error"})});
        // The wrapper reads REAL_PROGRAM to find the program it runs.
        launch.extraEnv.push_back("REAL_PROGRAM=" + real);
        const ChildResult result = RunChild(launch, kLauncherTimeoutMs);
        ASSERT_FALSE(result.timedOut);
        EXPECT_EQ(result.status, 1) << stand_in << "\n" << result.out << result.err;
        EXPECT_NE(result.out.find("1 port: 1 failed."), std::string::npos) << result.out;
        const std::vector<JournalRecord> rows = ReadJournal(out + ".sqlite");
        ASSERT_EQ(rows.size(), 1u) << stand_in;
        EXPECT_EQ(rows[0].at("result"), "failed") << stand_in;
        EXPECT_EQ(rows[0].at("exit_status"), "0") << stand_in;
        EXPECT_TRUE(rows[0].at("why").starts_with(whyStart)) << rows[0].at("why");
    }
}

TEST_F(LineE2E, ASecondCtrlCKillsTheRunsThatDoNotStopWithTheirWholeGroup) {
    std::filesystem::create_directories(Path("stubborn"));
    const std::string program = Path("stubborn/orvaneflash");
    std::ofstream(program) << kStubbornProgram;
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const std::string pidFile = Path("stubborn-pids");
    std::vector<std::string> args = {"--out", Out(), "--program", program};
    for (int i = 0; i < 2; ++i) args.push_back(StartDevice({}));
    ChildLaunch launch = Launcher(args);
    launch.extraEnv.push_back("STUBBORN_PIDS=" + pidFile);
    CChildProcess line;
    ASSERT_EQ(line.Start(launch), "");
    // Two lines in the pid file mean both stubborn programs have started and each has its sleep
    // child.
    ASSERT_TRUE(WaitForText(pidFile, "\n", 2, kHandshakeMs));

    kill(line.Pid(), SIGINT);
    // The first SIGINT only starts stopping. The programs ignore SIGTERM, so the launcher keeps
    // waiting.
    line.ReadUntil(ChildStream::Out, ": stopping", kStopMs);
    EXPECT_TRUE(line.Running());  // the runs ignore the stop, so the launcher waits
    // The second SIGINT makes the launcher kill each run's whole process group.
    kill(line.Pid(), SIGINT);
    const ChildResult result = line.Wait(kStopMs);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 3) << result.out << result.err;
    const std::vector<JournalRecord> rows = ReadJournal(DefaultJournal());
    ASSERT_EQ(rows.size(), 2u);
    for (const JournalRecord& row : rows) {
        EXPECT_EQ(row.at("result"), "stopped");
        EXPECT_EQ(row.at("exit_status"), "137");
        EXPECT_EQ(row.at("why"), "orvaneflash was ended by SIGKILL.");
    }
    std::vector<pid_t> everyone = ChildPids(result.out);
    std::istringstream noted(ReadText(pidFile));
    for (pid_t pid = 0; noted >> pid;) everyone.push_back(pid);
    // Two launcher children plus the two sleep processes they started.
    ASSERT_EQ(everyone.size(), 4u);
    // The sleep processes must be gone too, which shows each whole group was killed.
    EXPECT_TRUE(AllGone(everyone, kGoneMs));
    EXPECT_EQ(LeftChannelFolders(Tmp()), std::vector<std::string>{});
}

TEST_F(LineE2E, SigkillOfTheLauncherLeavesNoChildAndAWholeJournal) {
    std::vector<std::string> args = {"--out", Out()};
    for (int i = 0; i < 3; ++i) args.push_back(StartDevice(kSlowLine));
    args.push_back(Path("no-such-port"));  // ends at once, so one row is written before the kill
    CChildProcess line;
    ASSERT_EQ(line.Start(Launcher(args)), "");
    // The missing port's failure line means its journal row was written before the kill.
    const std::string lines =
        line.ReadUntil(ChildStream::Out, "no-such-port: failed", kHandshakeMs);
    for (int slot = 0; slot < 3; ++slot) {
        const std::string folder = FolderOf(Out(), args[2 + slot]);
        ASSERT_TRUE(WaitForText(folder + "/attempt-1.log", "Serial ", 2, kHandshakeMs)) << folder;
    }
    const std::vector<pid_t> children = ChildPids(lines);
    // One child for each of the four ports, the missing one included.
    ASSERT_EQ(children.size(), 4u) << lines;
    // Channel folders exist while runs are live, so the check after the kill shows they really
    // were removed.
    ASSERT_FALSE(LeftChannelFolders(Tmp()).empty());

    kill(line.Pid(), SIGKILL);
    line.Wait(kStopMs);
    EXPECT_TRUE(AllGone(children, kGoneMs));
    const std::string journal = DefaultJournal();
    // A launcher killed mid-write must still leave a journal that passes SQLite's integrity check.
    EXPECT_EQ(QueryJournal(journal, "PRAGMA integrity_check"), "ok");
    const std::vector<JournalRecord> rows = ReadJournal(journal);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("result"), "failed");
    // The only row is the missing port's, with the same code as in the first test.
    EXPECT_EQ(rows[0].at("code"), "257");
    // The sweeper removes the log channels' folder once the launcher is gone.
    EXPECT_EQ(LeftChannelFolders(Tmp(), kGoneMs), std::vector<std::string>{});
}

}  // namespace
