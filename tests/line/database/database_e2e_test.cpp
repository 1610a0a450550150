// The launcher with a shared results database: a real PostgreSQL server that each test
// starts in a folder of its own, and simulated devices.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "database_server.h"
#include "line_fixture.h"

namespace {

constexpr int kArriveMs = 30000;
// A slow line keeps the launcher running after the other devices: 70 KB at 3000 B/s.
const std::vector<std::string> kSlowLine = {"--byte-rate", "3000"};

template <typename Done>
bool WaitUntil(int timeoutMs, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// The database's rows, with times written as the journal writes them.
constexpr const char* kDatabaseRowsSql =
    "SELECT *, to_char(started_utc AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"') AS "
    "started_text, to_char(ended_utc AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"') AS "
    "ended_text FROM orvaneflash_attempts ORDER BY received_utc";

std::string Count(const CPostgresServer& server) {
    return server.Value("SELECT count(*) FROM orvaneflash_attempts");
}

// Every journal row is in the database once, with the same values, and nothing else is.
void ExpectSameRows(const std::vector<JournalRecord>& journal,
                    const std::vector<DatabaseRecord>& database) {
    ASSERT_EQ(database.size(), journal.size());
    for (const JournalRecord& row : journal) {
        const auto found = std::find_if(database.begin(), database.end(), [&](const auto& d) {
            return d.at("attempt_id") == row.at("attempt_id");
        });
        ASSERT_NE(found, database.end()) << row.at("attempt_id");
        for (const auto& [column, value] : row) {
            if (column == "started_utc" || column == "ended_utc") {
                EXPECT_EQ(found->at(column.substr(0, column.size() - 4) + "_text"), value);
            } else if (column == "seconds" && !value.empty()) {
                EXPECT_DOUBLE_EQ(std::stod(found->at(column)), std::stod(value));
            } else {
                EXPECT_EQ(found->at(column), value) << column;
            }
        }
    }
}

class DatabaseE2E : public LineE2E {
  protected:
    void SetUp() override {
        LineE2E::SetUp();
        ASSERT_EQ(m_server.Error(), "");
        // As the administrator does once, before any station.
        const ChildResult setup =
            RunChild(Launcher({"--setup-database", m_server.OwnerConnection()}), kArriveMs);
        ASSERT_EQ(setup.status, 0) << setup.out << setup.err;
    }

    CPostgresServer m_server;
};

TEST_F(DatabaseE2E, EveryAttemptArrivesWithTheJournalsColumnsUnderAVersionedSchema) {
    ASSERT_EQ(m_server.Error(), "");
    const std::string ok = StartDevice({});
    const std::string error = StartDevice({"--scenario", "error"});
    const ChildResult line =
        RunChild(Launcher({"--out", Out(), "--station", "bay 1", "--database",
                           m_server.StationConnection("bay 1"), ok, error, Path("no-such-port")}),
                 kLauncherTimeoutMs);
    ASSERT_FALSE(line.timedOut) << line.out << line.err;
    EXPECT_EQ(line.status, 1) << line.out << line.err;

    const std::vector<JournalRecord> journal = ReadJournal(Out() + "/journal.sqlite");
    ASSERT_EQ(journal.size(), 3u);
    ExpectSameRows(journal, m_server.Rows(kDatabaseRowsSql));
    EXPECT_EQ(m_server.Value("SELECT max(version) FROM orvaneflash_schema"), "2");
    EXPECT_EQ(QueryJournal(Out() + "/journal.sqlite", "SELECT count(*) FROM forwarded"), "3");
    EXPECT_NE(line.out.find("Shared database user='bay 1' dbname=line host="), std::string::npos)
        << line.out;
    EXPECT_NE(line.out.find(": 3 attempts sent, none waiting"), std::string::npos) << line.out;
    EXPECT_NE(ReadText(Out() + "/summary.txt").find(": 3 attempts sent, none waiting"),
              std::string::npos);
    // The retry command sends its rows to the same database.
    EXPECT_NE(line.out.find("'--database=user='\\''bay 1'\\'' dbname=line host="),
              std::string::npos)
        << line.out;
}

TEST_F(DatabaseE2E, RowsWaitWhileTheServerIsDownAndArriveOnceEachInOrderWhenItIsBack) {
    ASSERT_EQ(m_server.Error(), "");
    std::vector<std::string> args = {"--out", Out(),        "--station",
                                     "bay 2", "--database", m_server.StationConnection("bay 2")};
    ASSERT_TRUE(m_server.Stop()) << m_server.Error();
    for (int i = 0; i < 3; ++i) args.push_back(StartDevice({}));
    args.push_back(StartDevice(kSlowLine));  // keeps the launcher running for a while
    CChildProcess line;
    ASSERT_EQ(line.Start(Launcher(args)), "");

    // Flashing goes on without the database: three attempts end and are journaled.
    const std::string journalPath = Out() + "/journal.sqlite";
    ASSERT_TRUE(WaitUntil(kArriveMs, [&] { return ReadJournal(journalPath).size() == 3; }))
        << line.ReadUntil(ChildStream::Out, "", 0) << line.ReadUntil(ChildStream::Err, "", 0);
    EXPECT_EQ(QueryJournal(journalPath, "SELECT count(*) FROM forwarded"), "0");

    ASSERT_TRUE(m_server.Start()) << m_server.Error();
    ASSERT_TRUE(WaitUntil(kArriveMs, [&] { return Count(m_server) == "3"; })) << Count(m_server);
    ASSERT_TRUE(line.Running());  // the slow device's run still goes on
    const ChildResult result = line.Wait(kLauncherTimeoutMs);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 0) << result.out << result.err;

    const std::vector<JournalRecord> journal = ReadJournal(journalPath);
    ASSERT_EQ(journal.size(), 4u);
    const std::vector<DatabaseRecord> rows = m_server.Rows(kDatabaseRowsSql);
    ExpectSameRows(journal, rows);
    // In the order the journal has them (the three that waited, then the slow one).
    const std::string order =
        QueryJournal(journalPath,
                     "SELECT group_concat(attempt_id, ' ') FROM (SELECT attempt_id FROM "
                     "attempts ORDER BY rowid)");
    std::string arrived;
    for (const DatabaseRecord& row : rows)
        arrived += (arrived.empty() ? "" : " ") + row.at("attempt_id");
    EXPECT_EQ(arrived, order);
    EXPECT_EQ(QueryJournal(journalPath, "SELECT count(*) FROM forwarded"), "4");
    EXPECT_NE(result.out.find(": 4 attempts sent, none waiting"), std::string::npos) << result.out;
}

TEST_F(DatabaseE2E, AnUnreachableServerNeverHoldsTheRunsAndTheNextLaunchSendsWhatWaited) {
    ASSERT_EQ(m_server.Error(), "");
    const std::string connection = m_server.StationConnection("bay 3");
    ASSERT_TRUE(m_server.Stop()) << m_server.Error();
    const std::string journalPath = Path("station.sqlite");
    const ChildResult first =
        RunChild(Launcher({"--out", Path("first"), "--journal", journalPath, "--station", "bay 3",
                           "--database", connection, StartDevice({}), StartDevice({})}),
                 kLauncherTimeoutMs);
    ASSERT_FALSE(first.timedOut) << first.out << first.err;
    EXPECT_EQ(first.status, 0) << first.out << first.err;  // the runs flashed; rows wait
    EXPECT_NE(first.err.find("0 attempts sent, 2 attempts waiting in the journal (cannot "
                             "connect: "),
              std::string::npos)
        << first.out << first.err;

    ASSERT_TRUE(m_server.Start()) << m_server.Error();
    const ChildResult second =
        RunChild(Launcher({"--out", Path("second"), "--journal", journalPath, "--station", "bay 3",
                           "--database", connection, StartDevice({})}),
                 kLauncherTimeoutMs);
    EXPECT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_NE(second.out.find(": 3 attempts sent, none waiting"), std::string::npos) << second.out;
    ExpectSameRows(ReadJournal(journalPath), m_server.Rows(kDatabaseRowsSql));
}

TEST_F(DatabaseE2E, TwoStationsWritingAtOnceLoseNothing) {
    ASSERT_EQ(m_server.Error(), "");
    // Both connect and send at once.
    std::vector<std::unique_ptr<CChildProcess>> stations;
    for (const std::string name : {"north", "south"}) {
        std::vector<std::string> args = {"--out", Path(name),   "--station",
                                         name,    "--database", m_server.StationConnection(name)};
        for (int i = 0; i < 3; ++i) args.push_back(StartDevice({}));
        stations.push_back(std::make_unique<CChildProcess>());
        ASSERT_EQ(stations.back()->Start(Launcher(args)), "");
    }
    std::vector<JournalRecord> journals;
    for (size_t i = 0; i < stations.size(); ++i) {
        const ChildResult result = stations[i]->Wait(kLauncherTimeoutMs);
        ASSERT_FALSE(result.timedOut);
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_NE(result.out.find(": 3 attempts sent, none waiting"), std::string::npos)
            << result.out << result.err;
        const std::vector<JournalRecord> rows =
            ReadJournal(Path(i == 0 ? "north" : "south") + "/journal.sqlite");
        journals.insert(journals.end(), rows.begin(), rows.end());
    }
    ASSERT_EQ(journals.size(), 6u);
    ExpectSameRows(journals, m_server.Rows(kDatabaseRowsSql));
    EXPECT_EQ(m_server.Value("SELECT string_agg(station || '=' || n, ',' ORDER BY station) FROM "
                             "(SELECT station, count(*) AS n FROM orvaneflash_attempts GROUP BY "
                             "station) s"),
              "north=3,south=3");
    EXPECT_EQ(m_server.Value("SELECT count(*) FROM orvaneflash_schema"), "2");
}

// Everything the launcher wrote or showed, the journal's files and the output folder's.
std::string EverythingShown(const ChildResult& result, const std::string& out) {
    std::string all = result.out + result.err;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out)) {
        if (entry.is_regular_file()) all += ReadText(entry.path().string());
    }
    return all;
}

TEST_F(DatabaseE2E, APasswordInTheConnectionStringIsNeverShownLoggedOrKept) {
    ASSERT_EQ(m_server.Error(), "");
    const std::string password = CPostgresServer::kStationPassword;
    const std::string address = "@127.0.0.1:" + std::to_string(m_server.Port()) + "/line";
    // URI form, with the password percent-encoded as a URI needs it ('&' is %26).
    const std::string right = "postgresql://station:Tr0ub4dor%263-x9%21q" + address;
    const ChildResult good =
        RunChild(Launcher({"--out", Path("good"), "--station", "station", "--database", right,
                           StartDevice({}), Path("nothing")}),
                 kLauncherTimeoutMs);
    EXPECT_EQ(good.status, 1) << good.out << good.err;
    EXPECT_EQ(m_server.Value("SELECT count(*) FROM orvaneflash_attempts"), "2");
    EXPECT_NE(good.out.find("'--database=user=station dbname=line host=127.0.0.1 port="),
              std::string::npos)
        << good.out;
    const std::string shown = EverythingShown(good, Path("good"));
    EXPECT_EQ(shown.find(password), std::string::npos);
    EXPECT_EQ(shown.find("Tr0ub4dor%26"), std::string::npos);

    // A wrong one: the server's refusal is shown, the password is not.
    const std::string wrong = "host=127.0.0.1 port=" + std::to_string(m_server.Port()) +
                              " dbname=line user=station password='Wr0ng pass'";
    const ChildResult refused = RunChild(Launcher({"--out", Path("refused"), "--station", "station",
                                                   "--database", wrong, StartDevice({})}),
                                         kLauncherTimeoutMs);
    EXPECT_EQ(refused.status, 0) << refused.out << refused.err;
    EXPECT_NE(refused.err.find("password authentication failed"), std::string::npos) << refused.err;
    EXPECT_EQ(EverythingShown(refused, Path("refused")).find("Wr0ng"), std::string::npos);

    // One libpq cannot read: its message leaves out the part it could not read.
    const ChildResult unreadable =
        RunChild(Launcher({"--out", Path("bad"), "--database",
                           "postgresql://station:Se%zzcret@h/line", Path("nothing")}),
                 kLauncherTimeoutMs);
    EXPECT_EQ(unreadable.status, 2);
    EXPECT_NE(unreadable.err.find("invalid percent-encoded token"), std::string::npos)
        << unreadable.err;
    EXPECT_EQ((unreadable.out + unreadable.err).find("Se%zz"), std::string::npos);
}

}  // namespace
