// The shared database as it fails: a frozen backend, a locked table, a stalled path, a server
// out of connection slots. Through each, the station flashes on, a stop ends it within 2 s
// with its documented status and the rows left waiting said, and once the fault is gone every
// journaled row is on the server once.
#include <libpq-fe.h>
#include <signal.h>

#include <atomic>
#include <functional>
#include <iostream>
#include <set>

#include "database_e2e_fixture.h"
#include "tcp_proxy.h"

namespace {

constexpr auto kStopBound = std::chrono::milliseconds(2000);
constexpr int kStopped = 3;  // the launcher's status when stopped

struct ConnectionFinish {
    void operator()(PGconn* connection) const { PQfinish(connection); }
};
using Connection = std::unique_ptr<PGconn, ConnectionFinish>;

Connection Connect(const std::string& conninfo) {
    return Connection(PQconnectdb(conninfo.c_str()));
}

bool Exec(PGconn* connection, const std::string& sql) {
    PGresult* result = PQexec(connection, sql.c_str());
    const ExecStatusType status = PQresultStatus(result);
    PQclear(result);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

// Stops (SIGSTOP) every backend of one application as soon as it shows, until lifted.
class CBackendFreezer {
  public:
    CBackendFreezer(const CPostgresServer& server, std::string application)
        : m_server(server), m_application(std::move(application)) {
        m_thread = std::thread([this] {
            while (!m_lifted) {
                for (const DatabaseRecord& row :
                     m_server.Rows("SELECT pid FROM pg_stat_activity WHERE application_name = '" +
                                   m_application + "'")) {
                    if (row.count("pid") == 0) continue;
                    const pid_t pid = std::atoi(row.at("pid").c_str());
                    if (m_frozen.insert(pid).second) kill(pid, SIGSTOP);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~CBackendFreezer() { Lift(); }
    CBackendFreezer(const CBackendFreezer&) = delete;
    CBackendFreezer& operator=(const CBackendFreezer&) = delete;
    void Lift() {
        m_lifted = true;
        if (m_thread.joinable()) m_thread.join();
        for (const pid_t pid : m_frozen) kill(pid, SIGCONT);
    }
    size_t Frozen() const { return m_frozen.size(); }

  private:
    const CPostgresServer& m_server;
    std::string m_application;
    std::atomic<bool> m_lifted{false};
    std::set<pid_t> m_frozen;
    std::thread m_thread;
};

class DatabaseFaults : public DatabaseE2E {
  protected:
    explicit DatabaseFaults(const std::vector<std::string>& settings = {})
        : DatabaseE2E(settings) {}

    // A station's launch during the fault: two devices flashed and journaled, a third still
    // running when it is stopped. Then, the fault lifted, the next launch with the same
    // journal; every row of it must be on the server once.
    void StopDuringFault(const std::string& fault, const std::string& station,
                         const std::string& connection, const std::function<void()>& lift,
                         const std::string& shownWhileRunning = "") {
        const std::string journal = Path(station + ".sqlite");
        CChildProcess line;
        ASSERT_EQ(line.Start(Launcher({"--out", Path(station + "-1"), "--journal", journal,
                                       "--station", station, "--database", connection,
                                       StartDevice({}), StartDevice({}), StartDevice(kSlowLine)})),
                  "");
        ASSERT_TRUE(WaitUntil(kArriveMs, [&] {
            return QueryJournal(journal, "SELECT count(*) FROM attempts") == "2";
        })) << line.ReadUntil(ChildStream::Err, "", 0);
        const auto stop = std::chrono::steady_clock::now();
        kill(line.Pid(), SIGTERM);
        const ChildResult stopped = line.Wait(kLauncherTimeoutMs);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - stop);
        EXPECT_LT(took, kStopBound) << fault;
        EXPECT_EQ(stopped.status, kStopped) << stopped.out << stopped.err;
        EXPECT_NE(stopped.err.find(" waiting in the journal ("), std::string::npos) << stopped.err;
        if (!shownWhileRunning.empty()) {
            // Among the plain lines, before the closing counts.
            EXPECT_LT(stopped.out.find(shownWhileRunning), stopped.out.find(" ports: "))
                << stopped.out;
        }
        const size_t journaled = ReadJournal(journal).size();
        lift();
        // Read once the fault is gone (a locked table holds every reader too); the stopped
        // launcher sends nothing more.
        const std::string before = Count(m_server);
        const ChildResult next =
            RunChild(Launcher({"--out", Path(station + "-2"), "--journal", journal, "--station",
                               station, "--database", connection, StartDevice({})}),
                     kLauncherTimeoutMs);
        EXPECT_EQ(next.status, 0) << next.out << next.err;
        EXPECT_NE(next.out.find(" sent, none waiting"), std::string::npos) << next.out << next.err;
        const std::vector<JournalRecord> rows = ReadJournal(journal);
        ExpectSameRows(rows, m_server.Rows(DatabaseRowsSql("station = '" + station + "'")));
        const std::string doubled = m_server.Value(
            "SELECT count(*) - count(DISTINCT attempt_id) FROM orvaneflash_attempts");
        EXPECT_EQ(doubled, "0");
        // The figures of the faults table.
        std::cout << "fault: " << fault << " | journaled at the stop " << journaled
                  << " | on the server after it " << before << " | after the next launch "
                  << rows.size() << " journaled, " << Count(m_server) << " on the server | doubled "
                  << doubled << " | stopped in " << took.count() << " ms, status " << stopped.status
                  << "\n";
    }
};

TEST_F(DatabaseFaults, ABackendStoppedWithSigstopHoldsNothing) {
    const std::string connection = m_server.StationConnection("frozen");
    CBackendFreezer freezer(m_server, "orvaneflash-line frozen");
    StopDuringFault("backend stopped (SIGSTOP)", "frozen", connection, [&] {
        EXPECT_GT(freezer.Frozen(), 0u);  // the fault was there
        freezer.Lift();
    });
}

TEST_F(DatabaseFaults, ALockedTableHoldsNothing) {
    const std::string connection = m_server.StationConnection("locked");
    Connection other = Connect(m_server.Connection());
    ASSERT_TRUE(
        Exec(other.get(), "BEGIN; LOCK TABLE orvaneflash_attempts IN ACCESS EXCLUSIVE MODE"));
    StopDuringFault("table locked by another session", "locked", connection,
                    [&] { other.reset(); });
}

TEST_F(DatabaseFaults, APathThatStallsHoldsNothing) {
    CTcpProxy proxy(m_server.Port(), std::chrono::milliseconds(0));
    ASSERT_NE(proxy.Port(), 0);
    const std::string connection = m_server.StationConnectionAt("stalled", proxy.Port());
    proxy.Stall(true);
    StopDuringFault("TCP path stalled", "stalled", connection, [&] { proxy.Stall(false); });
}

TEST_F(DatabaseFaults, TheEndsWaitForTheRowsIsBoundedAndCutShortByAStop) {
    const std::string connection = m_server.StationConnection("ending");
    CBackendFreezer freezer(m_server, "orvaneflash-line ending");
    CChildProcess line;
    ASSERT_EQ(line.Start(Launcher({"--out", Out(), "--station", "ending", "--database", connection,
                                   StartDevice({})})),
              "");
    // The run ends; the launcher waits for its row, which cannot go; a stop ends the wait.
    ASSERT_TRUE(WaitUntil(kArriveMs, [&] {
        return QueryJournal(DefaultJournal("ending"), "SELECT count(*) FROM attempts") == "1";
    }));
    const auto stop = std::chrono::steady_clock::now();
    kill(line.Pid(), SIGTERM);
    const ChildResult result = line.Wait(kLauncherTimeoutMs);
    EXPECT_LT(std::chrono::steady_clock::now() - stop, kStopBound);
    EXPECT_EQ(result.status, 0) << result.err;  // the flashing was done
    EXPECT_NE(result.err.find("1 attempt waiting in the journal"), std::string::npos) << result.err;

    // Left to itself, the end waits its bound and no longer.
    const auto started = std::chrono::steady_clock::now();
    const ChildResult unstopped = RunChild(Launcher({"--out", Path("second"), "--station", "ending",
                                                     "--database", connection, StartDevice({})}),
                                           kLauncherTimeoutMs);
    EXPECT_EQ(unstopped.status, 0) << unstopped.err;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(25));
    // Its row at least waits (the first launch's may have gone before its backend stopped).
    EXPECT_NE(unstopped.err.find(" waiting in the journal ("), std::string::npos) << unstopped.err;
}

// Five connection slots, three of them kept for the superuser: two for every station.
class CrowdedDatabase : public DatabaseFaults {
  protected:
    CrowdedDatabase() : DatabaseFaults({"max_connections=5", "superuser_reserved_connections=3"}) {}
};

TEST_F(CrowdedDatabase, AServerOutOfSlotsIsAnOutageThatPasses) {
    const std::string connection = m_server.StationConnection("crowded");
    std::vector<Connection> held;
    for (int i = 0; i < 2; ++i) {
        held.push_back(Connect(m_server.ReportingConnection()));
        ASSERT_EQ(PQstatus(held.back().get()), CONNECTION_OK) << PQerrorMessage(held.back().get());
    }
    // The launch's plain lines said why its rows waited, while it ran.
    StopDuringFault(
        "server at max_connections", "crowded", connection, [&] { held.clear(); },
        "remaining connection slots are reserved");
}

TEST_F(CrowdedDatabase, FourStationsShareTwoSlotsAndEveryRowArrives) {
    std::vector<std::unique_ptr<CChildProcess>> stations;
    const std::vector<std::string> names = {"one", "two", "three", "four"};
    for (const std::string& name : names) {
        std::vector<std::string> args = {"--out", Path(name),   "--station",
                                         name,    "--database", m_server.StationConnection(name)};
        for (int i = 0; i < 2; ++i) args.push_back(StartDevice({}));
        args.push_back(StartDevice(kSlowLine));
        stations.push_back(std::make_unique<CChildProcess>());
        ASSERT_EQ(stations.back()->Start(Launcher(args)), "");
    }
    // Each station's two quick rows arrive while its slow run still goes on: stations that
    // found no slot try again, and those that sent leave theirs once idle.
    EXPECT_TRUE(WaitUntil(kArriveMs, [&] { return Count(m_server) == "8"; })) << Count(m_server);
    std::vector<JournalRecord> journals;
    for (size_t i = 0; i < stations.size(); ++i) {
        const ChildResult result = stations[i]->Wait(kLauncherTimeoutMs);
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_NE(result.out.find(": 3 attempts sent, none waiting"), std::string::npos)
            << result.out << result.err;
        const std::vector<JournalRecord> rows = ReadJournal(DefaultJournal(names[i]));
        journals.insert(journals.end(), rows.begin(), rows.end());
    }
    ExpectSameRows(journals, m_server.Rows(DatabaseRowsSql()));
    EXPECT_EQ(m_server.Value("SELECT count(DISTINCT application_name) FROM pg_stat_activity WHERE "
                             "application_name LIKE 'orvaneflash-line %'"),
              "0");  // none kept its connection after its end
}

TEST_F(DatabaseFaults, TheSameDatabaseThroughAnotherAddressGetsNothingTwice) {
    const std::string journal = Path("station.sqlite");
    auto launch = [&](const std::string& out, const std::string& connection) {
        return RunChild(Launcher({"--out", Path(out), "--journal", journal, "--station", "twice",
                                  "--database", connection, StartDevice({})}),
                        kLauncherTimeoutMs);
    };
    const ChildResult direct = launch("direct", m_server.StationConnection("twice"));
    EXPECT_NE(direct.out.find(": 1 attempt sent, none waiting"), std::string::npos) << direct.out;
    // Through a proxy on another port: the server says it is the same one.
    CTcpProxy proxy(m_server.Port(), std::chrono::milliseconds(0));
    const ChildResult proxied =
        launch("proxied", m_server.StationConnectionAt("twice", proxy.Port()));
    EXPECT_NE(proxied.out.find(": 1 attempt sent, none waiting"), std::string::npos)
        << proxied.out << proxied.err;
    ExpectSameRows(ReadJournal(journal), m_server.Rows(DatabaseRowsSql()));
    EXPECT_EQ(QueryJournal(journal, "SELECT count(DISTINCT target) FROM forwarded"), "1");
    EXPECT_EQ(QueryJournal(journal, "SELECT count(*) FROM database_targets"), "2");
}

}  // namespace
