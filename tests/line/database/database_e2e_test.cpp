// The launcher with a shared results database: a real PostgreSQL server that each test
// starts in a folder of its own, and simulated devices.
#include <libpq-fe.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "database_e2e_fixture.h"

namespace {

// One station has three ports: one fine, one whose device reports an error and one that does not
// exist. Each ending becomes a journal row and all three reach the server, while the launch ends
// with status 1.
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

    const std::vector<JournalRecord> journal = ReadJournal(DefaultJournal("bay 1"));
    ASSERT_EQ(journal.size(), 3u);
    ExpectSameRows(journal, m_server.Rows(DatabaseRowsSql()));
    // The schema table's highest version is the one SetUp's setup reported.
    EXPECT_EQ(m_server.Value("SELECT max(version) FROM orvaneflash_schema"), "3");
    // The journal's forwarded table holds one entry for each row the server took.
    EXPECT_EQ(QueryJournal(DefaultJournal("bay 1"), "SELECT count(*) FROM forwarded"), "3");
    // The launcher tells which connection it uses, in keyword form with the station's name quoted.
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

// The server is down when the launcher starts. Rows wait in the journal, and once the server is
// back they are sent in the journal's order while the slow device still keeps the launcher
// running.
TEST_F(DatabaseE2E, RowsWaitWhileTheServerIsDownAndArriveOnceEachInOrderWhenItIsBack) {
    ASSERT_EQ(m_server.Error(), "");
    std::vector<std::string> args = {"--out", Out(),        "--station",
                                     "bay 2", "--database", m_server.StationConnection("bay 2")};
    // Stopping the server before the launcher starts means its very first connection fails.
    ASSERT_TRUE(m_server.Stop()) << m_server.Error();
    for (int i = 0; i < 3; ++i) args.push_back(StartDevice({}));
    args.push_back(StartDevice(kSlowLine));  // keeps the launcher running for a while
    CChildProcess line;
    ASSERT_EQ(line.Start(Launcher(args)), "");

    // Flashing goes on without the database: three attempts end and are journaled.
    const std::string journalPath = DefaultJournal("bay 2");
    ASSERT_TRUE(WaitUntil(kArriveMs, [&] { return ReadJournal(journalPath).size() == 3; }))
        << line.ReadUntil(ChildStream::Out, "", 0) << line.ReadUntil(ChildStream::Err, "", 0);
    // Nothing is marked forwarded while the server is down, though all three rows are journaled.
    EXPECT_EQ(QueryJournal(journalPath, "SELECT count(*) FROM forwarded"), "0");

    ASSERT_TRUE(m_server.Start()) << m_server.Error();
    ASSERT_TRUE(WaitUntil(kArriveMs, [&] { return Count(m_server) == "3"; })) << Count(m_server);
    // The three rows must have arrived while this launch still ran, not at its end.
    ASSERT_TRUE(line.Running());  // the slow device's run still goes on
    const ChildResult result = line.Wait(kLauncherTimeoutMs);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 0) << result.out << result.err;

    const std::vector<JournalRecord> journal = ReadJournal(journalPath);
    ASSERT_EQ(journal.size(), 4u);
    const std::vector<DatabaseRecord> rows = m_server.Rows(DatabaseRowsSql());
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

// Without the server a launch still flashes and ends with 0, telling on stderr how many rows wait.
// The next launch on the same station journal sends those two and its own one.
TEST_F(DatabaseE2E, AnUnreachableServerNeverHoldsTheRunsAndTheNextLaunchSendsWhatWaited) {
    ASSERT_EQ(m_server.Error(), "");
    const std::string connection = m_server.StationConnection("bay 3");
    ASSERT_TRUE(m_server.Stop()) << m_server.Error();
    // Without --journal: the station's own journal, which the next launch shares.
    const std::string journalPath = DefaultJournal("bay 3");
    const ChildResult first =
        RunChild(Launcher({"--out", Path("first"), "--station", "bay 3", "--database", connection,
                           StartDevice({}), StartDevice({})}),
                 kLauncherTimeoutMs);
    ASSERT_FALSE(first.timedOut) << first.out << first.err;
    EXPECT_EQ(first.status, 0) << first.out << first.err;  // the runs flashed; rows wait
    EXPECT_NE(first.err.find("0 attempts sent, 2 attempts waiting in the journal (cannot "
                             "connect: "),
              std::string::npos)
        << first.out << first.err;

    ASSERT_TRUE(m_server.Start()) << m_server.Error();
    const ChildResult second = RunChild(Launcher({"--out", Path("second"), "--station", "bay 3",
                                                  "--database", connection, StartDevice({})}),
                                        kLauncherTimeoutMs);
    EXPECT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_NE(second.out.find(": 3 attempts sent, none waiting"), std::string::npos) << second.out;
    ExpectSameRows(ReadJournal(journalPath), m_server.Rows(DatabaseRowsSql()));
}

// Two launchers for different stations start together and send at the same time. All six rows
// arrive, three under each station name, and the schema table still holds three rows.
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
            ReadJournal(DefaultJournal(i == 0 ? "north" : "south"));
        journals.insert(journals.end(), rows.begin(), rows.end());
    }
    ASSERT_EQ(journals.size(), 6u);
    ExpectSameRows(journals, m_server.Rows(DatabaseRowsSql()));
    // string_agg orders by station name, so the text is the same whatever order the rows arrived
    // in.
    EXPECT_EQ(m_server.Value("SELECT string_agg(station || '=' || n, ',' ORDER BY station) FROM "
                             "(SELECT station, count(*) AS n FROM orvaneflash_attempts GROUP BY "
                             "station) s"),
              "north=3,south=3");
    EXPECT_EQ(m_server.Value("SELECT count(*) FROM orvaneflash_schema"), "3");
}

// Everything the launcher wrote or showed, the journal's files and the output folder's.
std::string EverythingShown(const ChildResult& result, const std::string& out) {
    // Starts from the launcher's output and error streams and adds every regular file under the
    // output folder, however deep.
    std::string all = result.out + result.err;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out)) {
        if (entry.is_regular_file()) all += ReadText(entry.path().string());
    }
    return all;
}

// The password is given three ways: percent-encoded in a URI, in a keyword string the server
// refuses, and in a URI libpq cannot parse. Each time no form of it appears in what the launcher
// shows or writes.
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
    // The missing port makes one of the two attempts fail, giving status 1, yet both rows reach
    // the server.
    EXPECT_EQ(good.status, 1) << good.out << good.err;
    EXPECT_EQ(m_server.Value("SELECT count(*) FROM orvaneflash_attempts"), "2");
    // The retry command gives the connection in keyword form. The next two checks find neither the
    // decoded nor the encoded password anywhere.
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
    // A refused login does not stop flashing: the launch ends with 0, and stderr carries the
    // server's own refusal.
    EXPECT_EQ(refused.status, 0) << refused.out << refused.err;
    EXPECT_NE(refused.err.find("password authentication failed"), std::string::npos) << refused.err;
    EXPECT_EQ(EverythingShown(refused, Path("refused")).find("Wr0ng"), std::string::npos);

    // One libpq cannot read: its message leaves out the part it could not read.
    const ChildResult unreadable =
        RunChild(Launcher({"--out", Path("bad"), "--database",
                           "postgresql://station:Se%zzcret@h/line", Path("nothing")}),
                 kLauncherTimeoutMs);
    // A connection string libpq cannot parse ends the launch with status 2. The message quotes
    // libpq's reason but not the token it could not read.
    EXPECT_EQ(unreadable.status, 2);
    EXPECT_NE(unreadable.err.find("invalid percent-encoded token"), std::string::npos)
        << unreadable.err;
    EXPECT_EQ((unreadable.out + unreadable.err).find("Se%zz"), std::string::npos);
}

// A row the server refuses stays in the journal and is named at each later start. It does not stop
// the rows after it from being sent.
TEST_F(DatabaseE2E, ARowTheServerRefusesIsSetAsideAndTheRowsAfterItGoOn) {
    // An output folder whose name is not UTF-8 goes into every log path.
    const std::string out = Path("out-\xFF");
    const std::string journalPath = Path("station.sqlite");
    const std::string connection = m_server.StationConnection("bay 5");
    // This launch has no --database, so its three rows go only to the journal.
    const ChildResult offline =
        RunChild(Launcher({"--out", out, "--journal", journalPath, "--station", "bay 5",
                           StartDevice({}), StartDevice({}), StartDevice({})}),
                 kLauncherTimeoutMs);
    ASSERT_EQ(offline.status, 0) << offline.err;
    // A row no server takes, whatever it is sent with: its number is beyond the column's.
    const std::string refusedId = QueryJournal(
        journalPath, "SELECT attempt_id FROM attempts ORDER BY rowid LIMIT 1 OFFSET 1");
    // Editing the journal's second row makes its baud_rate too large for the server's integer
    // column, so every send of that row fails the same way.
    QueryJournal(journalPath, "UPDATE attempts SET baud_rate = 99999999999 WHERE attempt_id = '" +
                                  refusedId + "'");

    const ChildResult sent =
        RunChild(Launcher({"--out", Path("second"), "--journal", journalPath, "--station", "bay 5",
                           "--database", connection, StartDevice({})}),
                 kLauncherTimeoutMs);
    // Four rows wait: the two untouched old ones and the new one are sent, and the text after the
    // refused id is the server's own message.
    EXPECT_EQ(sent.status, 0) << sent.err;
    EXPECT_NE(
        sent.out.find(": 3 attempts sent, none waiting; 1 attempt refused by the database, "
                      "kept in the journal: " +
                      refusedId + " (value \"99999999999\" is out of range for type integer)"),
        std::string::npos)
        << sent.out << sent.err;
    EXPECT_EQ(Count(m_server), "3");
    // The two rows sent from the first launch carry the non-UTF-8 folder name. The server holds
    // the 0xFF byte as the four characters \xFF, which strpos finds as text.
    EXPECT_EQ(m_server.Value("SELECT count(*) FROM orvaneflash_attempts WHERE "
                             "strpos(log_path, '/out-\\xFF/') > 0"),
              "2");
    EXPECT_NE(ReadText(Path("second") + "/summary.txt").find("1 attempt refused"),
              std::string::npos);

    // Every later start names it; it is never sent again, and the others are all there.
    const ChildResult later =
        RunChild(Launcher({"--out", Path("third"), "--journal", journalPath, "--station", "bay 5",
                           "--database", connection, StartDevice({})}),
                 kLauncherTimeoutMs);
    EXPECT_EQ(later.status, 0) << later.err;
    // The refused row is neither sent again nor forgotten: the later launch warns about it on
    // stderr and sends only its own new row.
    EXPECT_NE(later.err.find("refused attempt " + refusedId +
                             " (value \"99999999999\" is out of range for type integer); it stays "
                             "in the journal"),
              std::string::npos)
        << later.err;
    EXPECT_NE(later.out.find(": 1 attempt sent, none waiting; 1 attempt refused"),
              std::string::npos)
        << later.out;
    std::vector<JournalRecord> journal = ReadJournal(journalPath);
    ASSERT_EQ(journal.size(), 5u);
    // The refused row is taken out of the journal's five before comparing, since the server never
    // got it.
    std::erase_if(journal,
                  [&](const JournalRecord& row) { return row.at("attempt_id") == refusedId; });
    // The server holds the folder's name as the program escapes it.
    for (JournalRecord& row : journal) {
        for (auto& [column, value] : row) {
            // Each 0xFF byte becomes the four characters \xFF. The search resumes at the backslash
            // just written, which is not 0xFF, so it moves past the replacement.
            for (size_t at = value.find('\xFF'); at != std::string::npos;
                 at = value.find('\xFF', at)) {
                value.replace(at, 1, "\\xFF");
            }
        }
    }
    ExpectSameRows(journal, m_server.Rows(DatabaseRowsSql()));
}

// A statement's first value as one role ("" when none), else "error: " and the server's words.
std::string AsRole(const std::string& connection, const std::string& sql) {
    // Each call opens a session of its own, so no statement's failure or setting reaches the next,
    // and both result and session are freed before returning.
    PGconn* session = PQconnectdb(connection.c_str());
    PGresult* result = PQexec(session, sql.c_str());
    const ExecStatusType status = PQresultStatus(result);
    std::string said;
    if (status == PGRES_TUPLES_OK && PQntuples(result) > 0) said = PQgetvalue(result, 0, 0);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        said = std::string("error: ") + PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    }
    PQclear(result);
    PQfinish(session);
    return said;
}

// The server holds each role to its rights. A station's rows must carry its own station name, and
// it may only insert and read its own rows. The reporting role reads every row, and only the owner
// sets up the schema.
TEST_F(DatabaseE2E, TheServerHoldsEachRoleToItsOwnRights) {
    const std::string north = m_server.StationConnection("north");
    const ChildResult sent = RunChild(Launcher({"--out", Path("north"), "--station", "north",
                                                "--database", north, StartDevice({})}),
                                      kLauncherTimeoutMs);
    EXPECT_NE(sent.out.find(": 1 attempt sent, none waiting"), std::string::npos) << sent.out;

    // A station that writes under another station's name: flashing goes on, its rows wait,
    // and the server's reason is said while it runs and at its end.
    CChildProcess posing;
    // The posing launcher connects with north's credentials but writes as station south. The
    // server refuses each such row under its row-level security policy, and flashing goes on.
    ASSERT_EQ(posing.Start(Launcher({"--out", Path("posing"), "--station", "south", "--database",
                                     north, StartDevice({}), StartDevice(kSlowLine)})),
              "");
    const std::string shown = posing.ReadUntil(
        ChildStream::Out,
        ": new row violates row-level security policy for table \"orvaneflash_attempts\"; 1 "
        "attempt waiting in the journal",
        kArriveMs);
    EXPECT_NE(shown.find("1 attempt waiting in the journal"), std::string::npos) << shown;
    // SIGTERM ends the launcher with status 3, and its last words still give the server's reason
    // for the waiting rows.
    kill(posing.Pid(), SIGTERM);
    const ChildResult other = posing.Wait(kLauncherTimeoutMs);
    EXPECT_EQ(other.status, 3) << other.err;
    EXPECT_NE(other.err.find("attempts waiting in the journal (new row violates row-level "
                             "security policy for table \"orvaneflash_attempts\")"),
              std::string::npos)
        << other.err;
    EXPECT_EQ(Count(m_server), "1");

    // A station changes neither the schema nor rows, and reads only its own.
    const std::string south = m_server.StationConnection("south");
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"INSERT INTO orvaneflash_schema (version) VALUES (99)", "permission denied for table"},
        {"CREATE TABLE orvaneflash_more (x int)", "permission denied for schema public"},
        {"DROP TABLE orvaneflash_attempts", "must be owner of table orvaneflash_attempts"},
        {"UPDATE orvaneflash_attempts SET result = 'ok'", "permission denied for table"},
        {"DELETE FROM orvaneflash_attempts", "permission denied for table"},
    };
    // A statement is run a second time only when the check fails, to show what the server said.
    for (const auto& [sql, why] : refused) {
        EXPECT_NE(AsRole(south, sql).find(why), std::string::npos)
            << sql << ": " << AsRole(south, sql);
    }
    // South sees no rows and north sees its one, though the reporting role below sees that row
    // too, so a station reads only rows under its own name.
    EXPECT_EQ(AsRole(south, "SELECT count(*) FROM orvaneflash_attempts"), "0");
    EXPECT_EQ(AsRole(north, "SELECT count(*) FROM orvaneflash_attempts"), "1");
    EXPECT_EQ(Count(m_server), "1");

    // Reporting reads every station's rows and writes nothing; the setup is the owner's.
    EXPECT_EQ(AsRole(m_server.ReportingConnection(), "SELECT count(*) FROM orvaneflash_attempts"),
              "1");
    EXPECT_NE(AsRole(m_server.ReportingConnection(),
                     "INSERT INTO orvaneflash_schema (version) VALUES (99)")
                  .find("permission denied"),
              std::string::npos);
    // Running the setup a second time leaves the schema as it is and says so. No server NOTICE
    // line shows in the output of either launch.
    const ChildResult again =
        RunChild(Launcher({"--setup-database", m_server.OwnerConnection()}), kArriveMs);
    EXPECT_EQ(again.status, 0);
    EXPECT_NE(again.out.find("results schema 3 was already in place"), std::string::npos);
    EXPECT_EQ((again.out + again.err + sent.out + sent.err).find("NOTICE"), std::string::npos);
}

// A misspelt sslmode is caught before anything starts: status 2, a message listing the accepted
// modes, and no output folder created.
TEST_F(DatabaseE2E, AConnectionStringThatCannotWorkEndsTheLaunchBeforeAnyDeviceIsWoken) {
    const ChildResult result = RunChild(
        Launcher({"--out", Out(), "--database",
                  m_server.StationConnection("bay 8") + " sslmode=veryfy-full", StartDevice({})}),
        kLauncherTimeoutMs);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("--database: sslmode is one of disable, allow, prefer, require, "
                              "verify-ca, verify-full"),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(std::filesystem::exists(Out()));  // nothing was begun
}

// The queries of the README's "Reading the line's database", as it shows them.
std::vector<std::string> ReadmeQueries() {
    // Takes every sql fence between the section heading and the next level-two heading; at += 7
    // skips the seven characters of the fence opener. When the section is the last one, to is npos
    // and the fences run to the end. When the heading is missing, from is npos and no fence is
    // found.
    const std::string readme = ReadText(README_PATH);
    const size_t from = readme.find("## Reading the line's database");
    const size_t to = readme.find("\n## ", from);
    std::vector<std::string> queries;
    for (size_t at = readme.find("```sql\n", from); at < to; at = readme.find("```sql\n", at)) {
        at += 7;
        const size_t end = readme.find("```", at);
        queries.push_back(readme.substr(at, end - at));
        at = end + 3;
    }
    return queries;
}

// Fifty thousand rows go in, one minute apart, over 20 stations and 8 slots. One row has serial
// A10KZP5Q, and every seventh attempt failed. ANALYZE then gives the planner statistics to choose
// a plan from.
TEST_F(DatabaseE2E, EveryDocumentedQueryRunsOnAnIndexForTheReportingRole) {
    // Enough rows over enough days and stations that a plan has something to choose from.
    ASSERT_EQ(m_server.Execute(
                  "INSERT INTO orvaneflash_attempts (attempt_id, started_utc, ended_utc, "
                  "station, slot, port, usb_serial, baud_rate, block_size, base_address, "
                  "attempt, result, exit_status) SELECT 'id-' || i, now() - i * interval '1 "
                  "minute', now() - i * interval '1 minute' + interval '9 s', 'bay-' || (i % "
                  "20), 'slot-' || (i % 8), '/dev/ttyUSB0', CASE i WHEN 1 THEN 'A10KZP5Q' ELSE "
                  "'SER' || i END, 115200, 1024, 0, 1 + i "
                  "% 2, CASE WHEN i % 7 = 0 THEN 'failed' ELSE 'ok' END, 0 FROM "
                  "generate_series(1, 50000) i; ANALYZE orvaneflash_attempts"),
              "");
    const std::vector<std::string> queries = ReadmeQueries();
    ASSERT_EQ(queries.size(), 4u);
    for (const std::string& query : queries) {
        PGconn* session = PQconnectdb(m_server.ReportingConnection().c_str());
        // With sequential scans off, PostgreSQL still picks one when no index can serve the query,
        // so a Seq Scan in the plan means no index fits.
        PQclear(PQexec(session, "SET enable_seqscan = off"));  // a scan that can, takes an index
        PGresult* plan = PQexec(session, ("EXPLAIN " + query).c_str());
        ASSERT_EQ(PQresultStatus(plan), PGRES_TUPLES_OK) << query << PQerrorMessage(session);
        std::string text;
        for (int row = 0; row < PQntuples(plan); ++row)
            text += PQgetvalue(plan, row, 0) + std::string("\n");
        PQclear(plan);
        PGresult* rows = PQexec(session, query.c_str());
        EXPECT_EQ(PQresultStatus(rows), PGRES_TUPLES_OK) << query;
        // Each query must also return rows on this data, so a query that plans well but matches
        // nothing still fails.
        EXPECT_GT(PQntuples(rows), 0) << query;
        PQclear(rows);
        PQfinish(session);
        EXPECT_EQ(text.find("Seq Scan"), std::string::npos) << query << text;
        EXPECT_NE(text.find("Index"), std::string::npos) << query << text;
    }
}

// A restore from a backup taken before the second launch loses that launch's two rows. The next
// connection finds them missing from what the journal marks as sent and sends them again, and
// --check-database compares the whole journal on demand.
TEST_F(DatabaseE2E, AServerRestoredFromAnOlderBackupGetsWhatItLostAgain) {
    const std::string connection = m_server.StationConnection("bay 6");
    const std::string journalPath = Path("station.sqlite");
    auto launch = [&](const std::string& out, int devices) {
        std::vector<std::string> args = {"--out",     Path(out), "--journal",  journalPath,
                                         "--station", "bay 6",   "--database", connection};
        for (int i = 0; i < devices; ++i) args.push_back(StartDevice({}));
        return RunChild(Launcher(args), kLauncherTimeoutMs);
    };
    EXPECT_EQ(launch("first", 3).status, 0);
    const std::string dump =
        m_server.Folder() + "/line.dump";  // the server programs' user writes it
    ASSERT_TRUE(
        m_server.RunTool("pg_dump", {"-h", m_server.Folder(), "-p", std::to_string(m_server.Port()),
                                     "-U", "postgres", "-Fc", "-f", dump, "line"}))
        << m_server.Error();
    EXPECT_EQ(launch("second", 2).status, 0);
    ASSERT_EQ(Count(m_server), "5");

    // The server is restored from the backup taken before the second launch.
    const std::vector<std::string> at = {
        "-h", m_server.Folder(), "-p", std::to_string(m_server.Port()), "-U", "postgres"};
    auto tool = [&](const std::string& name, std::vector<std::string> args) {
        args.insert(args.begin(), at.begin(), at.end());
        return m_server.RunTool(name, args);
    };
    ASSERT_TRUE(tool("dropdb", {"line"})) << m_server.Error();
    // Dropping and recreating the database empties it, so only the three rows in the dump come
    // back.
    ASSERT_TRUE(tool("createdb", {"-O", "orvaneflash_owner", "line"})) << m_server.Error();
    ASSERT_TRUE(tool("pg_restore", {"-d", "line", dump})) << m_server.Error();
    ASSERT_EQ(Count(m_server), "3");

    // The next connection finds the newest rows missing and sends them again.
    const ChildResult third = launch("third", 1);
    EXPECT_EQ(third.status, 0) << third.err;
    EXPECT_NE(third.out.find("the database lacked 2 attempts of the 5 marked in the journal as "
                             "sent to it (restored from an older backup?); they are sent again; "
                             "3 attempts sent, none waiting"),
              std::string::npos)
        << third.out << third.err;
    ExpectSameRows(ReadJournal(journalPath), m_server.Rows(DatabaseRowsSql()));

    // On demand, the whole journal is compared.
    const ChildResult check = RunChild(Launcher({"--check-database", "--journal", journalPath,
                                                 "--station", "bay 6", "--database", connection}),
                                       kLauncherTimeoutMs);
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_NE(check.out.find("the database holds all 6 attempts marked in the journal as sent to "
                             "it; 0 attempts sent, none waiting"),
              std::string::npos)
        << check.out << check.err;
    // The oldest row by received_utc is deleted on the server. The next check reports one of six
    // missing and sends it back, which ExpectSameRows then confirms.
    ASSERT_EQ(
        m_server.Execute("DELETE FROM orvaneflash_attempts WHERE attempt_id IN (SELECT "
                         "attempt_id FROM orvaneflash_attempts ORDER BY received_utc LIMIT 1)"),
        "");
    const ChildResult mended = RunChild(Launcher({"--check-database", "--journal", journalPath,
                                                  "--station", "bay 6", "--database", connection}),
                                        kLauncherTimeoutMs);
    EXPECT_EQ(mended.status, 0) << mended.err;
    EXPECT_NE(mended.out.find("the database lacked 1 attempt of the 6"), std::string::npos)
        << mended.out;
    ExpectSameRows(ReadJournal(journalPath), m_server.Rows(DatabaseRowsSql()));
}

// The arguments of a process and of every process below it, as the process list shows them.
std::string ProcessTreeArguments(pid_t pid) {
    // cmdline holds the arguments separated by NUL bytes, and each process adds one line. The
    // children file of the main thread's task lists the pids it started, read one by one until the
    // stream runs out.
    std::string all = ReadText("/proc/" + std::to_string(pid) + "/cmdline") + "\n";
    std::istringstream children(
        ReadText("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
    for (pid_t child = 0; children >> child;) all += ProcessTreeArguments(child);
    return all;
}

// A password written into a keyword string is warned about once on stderr. It is never shown, and
// it is absent from the arguments of the launcher and every process below it.
TEST_F(DatabaseE2E, APasswordOnTheCommandLineIsToldAboutOnceAndLeavesTheProcessList) {
    const std::string password = CPostgresServer::kStationPassword;
    const std::string connection = "host=127.0.0.1 port=" + std::to_string(m_server.Port()) +
                                   " dbname=line user=station password='" + password + "'";
    CChildProcess line;
    ASSERT_EQ(line.Start(Launcher({"--out", Out(), "--station", "station", "--database", connection,
                                   StartDevice({}), StartDevice(kSlowLine)})),
              "");
    // Once the first row is on the server the launcher and its helper process run.
    ASSERT_TRUE(WaitUntil(kArriveMs, [&] { return Count(m_server) == "1"; })) << Count(m_server);
    const std::string arguments = ProcessTreeArguments(line.Pid());
    EXPECT_NE(arguments.find("--database"), std::string::npos) << arguments;
    EXPECT_EQ(arguments.find(password), std::string::npos) << arguments;
    kill(line.Pid(), SIGTERM);
    const ChildResult result = line.Wait(kLauncherTimeoutMs);
    // SIGTERM ends the launch with status 3, as it does for the posing station.
    EXPECT_EQ(result.status, 3) << result.err;
    const std::string warning = "a password on the command line can be read by every user";
    const size_t first = result.err.find(warning);
    EXPECT_NE(first, std::string::npos) << result.err;
    // Searching again from just past the first warning checks that it was given only once.
    EXPECT_EQ(result.err.find(warning, first + 1), std::string::npos) << result.err;
    EXPECT_EQ(EverythingShown(result, Out()).find(password), std::string::npos);
}

}  // namespace
