// The launcher as a process whose journal fails under it: a full file system (a small tmpfs),
// another program holding the write lock, the journal deleted, the journal replaced. After
// each: every row in one file once, no run started while the journal failed, the views said
// why, and the launch ended with the journal's own status, or went on once the fault went.
// And slots named after the output folder's own files.
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "line_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSeenMs = 30000;
constexpr int kStopMs = 30000;
// The status a launch ends with when the journal could not take its rows.
constexpr int kJournalFailedStatus = 5;
// A prefix: the waiting time in milliseconds is appended for each case below.
constexpr const char* kWaitEnv = "ORVANE_LINE_JOURNAL_WAIT_MS=";
// Long enough to put the fault in place while the first run goes: 70 KB at 20000 B/s.
const std::vector<std::string> kSteadyLine = {"--byte-rate", "20000"};
// Device options for the station tests. The 300000 ms connect timeout is far beyond kSeenMs and
// kStopMs, so the device outlasts every wait in a test.
const std::vector<std::string> kStays = {"--then", "success", "--connect-timeout-ms", "300000"};

// A file system of its own, too small for what is written to it once it is filled.
class CSmallFileSystem {
  public:
    // A failed mount, for example without the right to mount, is recorded rather than thrown, so
    // the test can skip. The folder is created either way.
    explicit CSmallFileSystem(std::string folder) : m_folder(std::move(folder)) {
        fs::create_directories(m_folder);
        m_mounted = mount("tmpfs", m_folder.c_str(), "tmpfs", 0, "size=4m") == 0;
    }
    ~CSmallFileSystem() {
        // MNT_DETACH detaches the mount even while files on it are still open.
        if (m_mounted) umount2(m_folder.c_str(), MNT_DETACH);
    }
    // Copies are not allowed, because each copy would unmount the same folder.
    CSmallFileSystem(const CSmallFileSystem&) = delete;
    CSmallFileSystem& operator=(const CSmallFileSystem&) = delete;
    bool Mounted() const { return m_mounted; }
    // Writes a filler until not one more byte fits.
    void Fill() {
        // Flushing after each 4096-byte block makes a full disk show as a failed write, which ends
        // the loop.
        std::ofstream filler(Filler(), std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size())) filler.flush();
    }
    // Removing the filler gives its space back. Where nothing was written, there is nothing to
    // remove.
    void Free() { fs::remove(Filler()); }

  private:
    std::string Filler() const { return m_folder + "/filler"; }
    std::string m_folder;
    bool m_mounted = false;
};

// Another program's connection, holding the journal's write lock.
class CWriteLock {
  public:
    // BEGIN EXCLUSIVE takes the write lock until Release or close. The result of opening is not
    // checked: if opening fails, the exec also fails, and Held reports false.
    explicit CWriteLock(const std::string& path) {
        sqlite3_open(path.c_str(), &m_db);
        m_held = sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // Closing the connection also ends its transaction.
    ~CWriteLock() { sqlite3_close(m_db); }
    CWriteLock(const CWriteLock&) = delete;
    CWriteLock& operator=(const CWriteLock&) = delete;
    bool Held() const { return m_held; }
    // ROLLBACK ends the exclusive transaction and releases the lock, while the connection stays
    // open.
    void Release() { sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr); }

  private:
    sqlite3* m_db = nullptr;
    bool m_held = false;
};

// Assumes the port begins with a five-character prefix such as "/dev/".
std::string SlotOf(const std::string& port) { return port.substr(5); }  // "/dev/pts/3": "pts/3"
// Turns each '/' in the slot into '_', so "/dev/pts/3" gives out + "/pts_3". The tests expect this
// folder to be absent when a run never started.
std::string FolderOf(const std::string& out, const std::string& port) {
    std::string name = SlotOf(port);
    std::replace(name.begin(), name.end(), '/', '_');
    return out + "/" + name;
}

enum class Fault { FullDisk, WriteLock };
// The name becomes the suffix of the instantiated test's name.
struct FaultCase {
    const char* name;
    Fault fault;
    bool mended;  // the fault goes while the launch waits for the journal
};

class JournalFaultE2E : public LineE2E, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(JournalFaultE2E, NoRunStartsWhileTheJournalFailsAndNoRowIsLostOrDoubled) {
    const FaultCase& c = GetParam();
    CSmallFileSystem small(Path("small"));
    // Only the full-disk cases need the mount. The lock cases run without root, and for them small
    // stays unused apart from a Free that finds no filler.
    if (c.fault == Fault::FullDisk && !small.Mounted()) {
        GTEST_SKIP() << "mounting a small tmpfs needs the right to mount (root)";
    }
    // The journal is put on the small tmpfs only when the disk is to fill.
    const std::string journal = Path(c.fault == Fault::FullDisk ? "small/j.sqlite" : "j.sqlite");
    // The first device is slow, so its run is still going when the fault is put in place. With
    // --jobs 1, the second device waits behind it.
    const std::string first = StartDevice(kSteadyLine);
    const std::string second = StartDevice({});
    ChildLaunch launch =
        Launcher({"--out", Out(), "--journal", journal, "--jobs", "1", first, second});
    // 60000 ms leaves time for the fault to be mended while the launch waits. 2000 ms makes an
    // unmended launch give up soon.
    launch.extraEnv.push_back(kWaitEnv + std::string(c.mended ? "60000" : "2000"));
    CChildProcess line;
    ASSERT_EQ(line.Start(launch), "");
    // The fault is put in place only after the first run has started, so that run's row arrives
    // while the journal fails.
    line.ReadUntil(ChildStream::Out, SlotOf(first) + ": starting", kSeenMs);
    std::unique_ptr<CWriteLock> lock;
    if (c.fault == Fault::FullDisk) {
        small.Fill();
    } else {
        lock = std::make_unique<CWriteLock>(journal);
        ASSERT_TRUE(lock->Held());
    }
    const std::string reason = c.fault == Fault::FullDisk ? "full" : "locked";
    // Reads output up to the launcher's notice that it starts nothing new, then checks that the
    // notice said why.
    const std::string seen = line.ReadUntil(ChildStream::Out, "no new run starts", kSeenMs);
    ASSERT_NE(seen.find("cannot take rows"), std::string::npos) << seen;
    EXPECT_NE(seen.find(reason), std::string::npos) << seen;
    EXPECT_FALSE(fs::exists(FolderOf(Out(), second))) << seen;  // the second never started

    if (c.mended) {
        // lock is null in the full-disk cases.
        if (lock) lock->Release();
        small.Free();
    }
    const ChildResult result = line.Wait(kStopMs);
    ASSERT_FALSE(result.timedOut);
    // Where rows that the journal never took are left when the fault lasts to the end.
    const std::string kept = Out() + "/journal-unwritten.sqlite";
    if (c.mended) {
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_NE(result.out.find("the line goes on"), std::string::npos) << result.out;
        EXPECT_NE(result.err.find("it took the rows later"), std::string::npos) << result.err;
        const std::vector<JournalRecord> rows = ReadJournal(journal);
        // Both rows are there, in the order the runs ran, and no leftover file remains: rows taken
        // late are neither lost nor doubled.
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].at("slot"), SlotOf(first));
        EXPECT_EQ(rows[1].at("slot"), SlotOf(second));
        EXPECT_FALSE(fs::exists(kept));
    } else {
        EXPECT_EQ(result.status, kJournalFailedStatus) << result.out << result.err;
        EXPECT_NE(result.err.find(kept), std::string::npos) << result.err;
        // The journal is empty and the kept file holds the first run's row alone, so that row is
        // in exactly one file.
        EXPECT_EQ(ReadJournal(journal).size(), 0u);
        const std::vector<JournalRecord> rows = ReadJournal(kept);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].at("slot"), SlotOf(first));
        EXPECT_EQ(rows[0].at("result"), "ok");
        EXPECT_FALSE(fs::exists(FolderOf(Out(), second)));
    }
}

// An empty prefix. The name generator turns each case's name into its test's suffix.
INSTANTIATE_TEST_SUITE_P(, JournalFaultE2E,
                         ::testing::Values(FaultCase{"FullDiskFreed", Fault::FullDisk, true},
                                           FaultCase{"FullDiskToTheEnd", Fault::FullDisk, false},
                                           FaultCase{"LockReleased", Fault::WriteLock, true},
                                           FaultCase{"LockHeldToTheEnd", Fault::WriteLock, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(LineE2E, LaunchesOfAStationShareItsOwnJournalWhichTheExportReadsByDefault) {
    // Two launches of station bay-9 with no --journal both write to that station's default
    // journal.
    for (const char* out : {"first", "second"}) {
        const ChildResult run =
            RunChild(Launcher({"--out", Path(out), "--station", "bay-9", StartDevice({})}),
                     kLauncherTimeoutMs);
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("journal " + DefaultJournal("bay-9")), std::string::npos) << run.out;
    }
    const std::vector<JournalRecord> rows = ReadJournal(DefaultJournal("bay-9"));
    ASSERT_EQ(rows.size(), 2u);
    // rfind with position 0 checks that the path starts with this prefix.
    EXPECT_EQ(rows[0].at("log_path").rfind(Path("first/"), 0), 0u) << rows[0].at("log_path");
    EXPECT_EQ(rows[1].at("log_path").rfind(Path("second/"), 0), 0u) << rows[1].at("log_path");

    const ChildResult exported =
        RunChild(Launcher({"--export", "CSV", "--station", "bay-9"}), kLauncherTimeoutMs);
    EXPECT_EQ(exported.status, 0) << exported.err;
    // Three newline-ended lines for two rows, so the export prints one line beyond the rows.
    EXPECT_EQ(std::count(exported.out.begin(), exported.out.end(), '\n'), 3) << exported.out;
    // Another station's journal is not there: nothing is made to print it.
    const ChildResult other =
        RunChild(Launcher({"--export", "CSV", "--station", "bay-10"}), kLauncherTimeoutMs);
    // An unknown station's export fails, and the journal file is not created for it.
    EXPECT_EQ(other.status, 4) << other.err;
    EXPECT_FALSE(fs::exists(DefaultJournal("bay-10")));
}

// A station watching the folder "slots" of links to simulated devices.
class StationE2E : public LineE2E {
  protected:
    std::string Link(const std::string& name) const { return Path("slots/" + name); }
    void Plug(const std::string& name, const std::string& port) {
        ASSERT_EQ(symlink(port.c_str(), Link(name).c_str()), 0) << name;
    }
    // Ready once it said it watches.
    void StartStation(CChildProcess& line, const std::vector<std::string>& more) {
        fs::create_directories(Path("slots"));
        std::vector<std::string> args = {"--out", Out(),     "--station",
                                         "bay-1", "--watch", Path("slots") + "/*"};
        args.insert(args.end(), more.begin(), more.end());
        ChildLaunch launch = Launcher(args);
        launch.extraEnv.push_back("ORVANE_LINE_SETTLE_MS=200");
        ASSERT_EQ(line.Start(launch), "");
        // Plug is called only after this line appears, so every link is made while the station is
        // already watching.
        line.ReadUntil(ChildStream::Err, "Ctrl-C stops", kSeenMs);
    }
};

TEST_F(StationE2E, SlotsNamedAfterTheOutputFoldersOwnFilesAreFlashedAndTheSummaryKept) {
    CChildProcess line;
    StartStation(line, {"--journal", Path("station.sqlite")});
    // The slot names equal file names that the station writes in Out(). Runs go under
    // "port=<slot>" folders, so they do not clash with those files.
    Plug("summary.txt", StartDevice(kStays));
    Plug("journal.sqlite", StartDevice(kStays));
    line.ReadUntil(ChildStream::Out, "summary.txt: ok", kSeenMs);
    line.ReadUntil(ChildStream::Out, "journal.sqlite: ok", kSeenMs);
    // SIGTERM ends the station, which is expected to exit with status 0.
    kill(line.Pid(), SIGTERM);
    const ChildResult result = line.Wait(kStopMs);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    const std::vector<JournalRecord> rows = ReadJournal(Path("station.sqlite"));
    ASSERT_EQ(rows.size(), 2u);
    for (const JournalRecord& row : rows) {
        EXPECT_EQ(row.at("result"), "ok") << row.at("why");
        EXPECT_EQ(row.at("log_path"), Out() + "/port=" + row.at("slot") + "/attempt-1.log");
    }
    EXPECT_TRUE(fs::is_regular_file(Out() + "/summary.txt"));
    // summary.txt is still a regular file, and it names the journal.sqlite slot together with its
    // link path.
    EXPECT_NE(ReadText(Out() + "/summary.txt").find("journal.sqlite (" + Link("journal.sqlite")),
              std::string::npos);
}

// A station whose journal goes while it runs: the device plugged in afterwards waits, and the
// journal's rows are rescued into the output folder.
class JournalGoneE2E : public StationE2E, public ::testing::WithParamInterface<bool> {};

TEST_P(JournalGoneE2E, ANewDeviceWaitsAndNoOtherFileIsWritten) {
    // true replaces the journal with another SQLite file; false deletes it.
    const bool replaced = GetParam();
    const std::string journal = Path("station.sqlite");
    CChildProcess line;
    StartStation(line, {"--journal", journal});
    Plug("slot-a", StartDevice(kStays));
    line.ReadUntil(ChildStream::Out, "slot-a: ok", kSeenMs);
    // One row is in the journal before the fault.
    ASSERT_EQ(ReadJournal(journal).size(), 1u);

    if (replaced) {
        // The other database is built under its own name and then renamed over the journal in one
        // step.
        const std::string other = Path("other.sqlite");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
        const int made = sqlite3_exec(db,
                                      "CREATE TABLE kept (what TEXT); INSERT INTO kept "
                                      "VALUES ('theirs')",
                                      nullptr, nullptr, nullptr);
        sqlite3_close(db);
        // Checked after closing, so the connection is closed whether the statements succeeded or
        // not.
        ASSERT_EQ(made, SQLITE_OK);
        ASSERT_EQ(std::rename(other.c_str(), journal.c_str()), 0);
    } else {
        ASSERT_EQ(unlink(journal.c_str()), 0);
    }
    const std::string said = replaced ? "was replaced by another file" : "was deleted";
    // Waits for the station to notice the change before the next device is plugged.
    const std::string seen = line.ReadUntil(ChildStream::Out, said, kSeenMs);
    ASSERT_NE(seen.find(said), std::string::npos) << seen;
    Plug("slot-b", StartDevice(kStays));
    // The device plugged in after the fault is queued, not run.
    line.ReadUntil(ChildStream::Out, "slot-b: queued", kSeenMs);
    kill(line.Pid(), SIGTERM);
    const ChildResult result = line.Wait(kStopMs);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, kJournalFailedStatus) << result.out << result.err;
    EXPECT_NE(result.out.find("slot-b: queued"), std::string::npos) << result.out;
    EXPECT_FALSE(fs::exists(Out() + "/slot-b")) << result.out;  // never started
    // The row taken before the fault is copied into the output folder.
    const std::vector<JournalRecord> rescued = ReadJournal(Out() + "/journal-rescued.sqlite");
    ASSERT_EQ(rescued.size(), 1u);
    EXPECT_EQ(rescued[0].at("slot"), "slot-a");
    EXPECT_NE(result.err.find("journal-rescued.sqlite"), std::string::npos) << result.err;
    if (replaced) {
        // The replacing file is left as it was: its one table still holds its row, it passes the
        // integrity check, and the station added no table to it.
        EXPECT_EQ(QueryJournal(journal, "SELECT group_concat(what) FROM kept"), "theirs");
        EXPECT_EQ(QueryJournal(journal, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(QueryJournal(journal, "SELECT count(*) FROM sqlite_schema"), "1");
    } else {
        EXPECT_FALSE(fs::exists(journal));
    }
}

// The name generator gives "Deleted" or "Replaced" as each test's suffix.
INSTANTIATE_TEST_SUITE_P(, JournalGoneE2E, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Replaced" : "Deleted"; });

}  // namespace
