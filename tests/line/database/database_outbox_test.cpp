// The journal as the shared database's outbox, on real SQLite files: which rows wait for
// which database, in what order, and an older journal brought up to the schema that keeps
// the marks.
#include "line/database/database_outbox.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "line/records/journal.h"
#include "line/records/journal_schema.h"
#include "temp_dir.h"

namespace {

JournalRow Row(const std::string& id) {
    JournalRow row;
    row.attemptId = id;
    row.startedUtc = "2026-11-01T10:00:00.000Z";
    row.endedUtc = "2026-11-01T10:00:09.000Z";
    row.station = "bay 3";
    row.slot = "pts/3";
    row.port = "/dev/pts/3";
    row.result = AttemptResult::Ok;
    row.exitStatus = 0;
    row.seconds = 9.25;
    return row;
}

void Add(CJournal& journal, const std::string& id) {
    std::string error;
    ASSERT_TRUE(journal.Add(Row(id), &error)) << error;
}

std::vector<SettledRow> AllSent(const std::vector<OutboxRow>& rows) {
    std::vector<SettledRow> settled;
    for (const OutboxRow& row : rows) settled.push_back({&row, std::nullopt});
    return settled;
}

std::vector<std::string> Ids(const std::vector<OutboxRow>& rows) {
    std::vector<std::string> ids;
    for (const OutboxRow& row : rows) ids.push_back(row.AttemptId());
    return ids;
}

int QueryCount(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    const int count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return count;
}

void Execute(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << message;
    sqlite3_free(message);
    sqlite3_close(db);
}

TEST(DatabaseOutbox, GivesTheWaitingRowsOldestFirstAndEachDatabaseItsOwn) {
    const TempDir dir;
    const std::string path = dir.File("journal.sqlite");
    std::string error;
    auto journal = CJournal::Open(path, &error);
    ASSERT_NE(journal, nullptr) << error;
    int added = 0;
    journal->OnAdded([&] { ++added; });
    for (const char* id : {"c", "a", "b"}) Add(*journal, id);
    EXPECT_EQ(added, 3);

    auto outbox = CDatabaseOutbox::Open(path, "host=db1", &error);
    ASSERT_NE(outbox, nullptr) << error;
    auto first = outbox->Next(2, &error);
    ASSERT_TRUE(first) << error;
    EXPECT_EQ(Ids(*first), (std::vector<std::string>{"c", "a"}));  // as written, not by id
    EXPECT_EQ((*first)[0].values.size(), kDatabaseColumns.size());
    EXPECT_EQ((*first)[0].values[26], "9.25");       // seconds
    EXPECT_EQ((*first)[0].values[6], std::nullopt);  // usb_vendor is NULL
    ASSERT_TRUE(outbox->Settle(AllSent(*first), "2026-11-01T10:01:00.000Z", &error)) << error;

    Add(*journal, "d");  // written while the others were on their way
    auto rest = outbox->Next(10, &error);
    ASSERT_TRUE(rest) << error;
    EXPECT_EQ(Ids(*rest), (std::vector<std::string>{"b", "d"}));
    EXPECT_EQ(outbox->Waiting(&error), 2);
    ASSERT_TRUE(outbox->Settle(AllSent(*rest), "2026-11-01T10:01:01.000Z", &error)) << error;
    EXPECT_EQ(outbox->Next(10, &error)->size(), 0u);
    EXPECT_EQ(outbox->Waiting(&error), 0);

    // Another database has had none of them; a new launch finds what this one sent.
    auto other = CDatabaseOutbox::Open(path, "host=db2", &error);
    EXPECT_EQ(Ids(*other->Next(10, &error)), (std::vector<std::string>{"c", "a", "b", "d"}));
    auto again = CDatabaseOutbox::Open(path, "host=db1", &error);
    EXPECT_EQ(again->Waiting(&error), 0);
}

TEST(DatabaseOutbox, ARefusedRowIsSetAsideWithItsReasonAndTheRowsAfterItGoOn) {
    const TempDir dir;
    const std::string path = dir.File("journal.sqlite");
    std::string error;
    auto journal = CJournal::Open(path, &error);
    ASSERT_NE(journal, nullptr) << error;
    for (const char* id : {"a", "bad", "c", "d"}) Add(*journal, id);
    auto outbox = CDatabaseOutbox::Open(path, "host=db", &error);
    const auto rows = outbox->Next(3, &error);
    ASSERT_TRUE(rows) << error;
    ASSERT_TRUE(outbox->Settle({{&(*rows)[0], std::nullopt},
                                {&(*rows)[1], std::string("invalid input syntax")},
                                {&(*rows)[2], std::nullopt}},
                               "2026-11-01T10:01:00.000Z", &error))
        << error;
    EXPECT_EQ(Ids(*outbox->Next(10, &error)), (std::vector<std::string>{"d"}));
    EXPECT_EQ(outbox->Waiting(&error), 1);
    // A later launch neither sends it nor counts it as waiting, and still names it.
    auto later = CDatabaseOutbox::Open(path, "host=db", &error);
    EXPECT_EQ(Ids(*later->Next(10, &error)), (std::vector<std::string>{"d"}));
    const auto refused = later->Refused(&error);
    ASSERT_TRUE(refused) << error;
    ASSERT_EQ(refused->size(), 1u);
    EXPECT_EQ((*refused)[0].attemptId, "bad");
    EXPECT_EQ((*refused)[0].reason, "invalid input syntax");
    EXPECT_EQ(QueryCount(path, "SELECT count(*) FROM attempts"), 4);  // the journal keeps it
}

TEST(DatabaseOutbox, ADatabaseIsKnownByItsServerWhateverAddressReachesIt) {
    const TempDir dir;
    const std::string path = dir.File("journal.sqlite");
    std::string error;
    auto journal = CJournal::Open(path, &error);
    for (const char* id : {"a", "b"}) Add(*journal, id);
    // An older launch marked "a" under the address alone.
    auto direct = CDatabaseOutbox::Open(path, "host=db port=5432", &error);
    ASSERT_TRUE(direct->Settle(AllSent(*direct->Next(1, &error)), "t1", &error)) << error;
    ASSERT_TRUE(direct->Reached("system 7 database line", "t2", &error)) << error;
    EXPECT_EQ(Ids(*direct->Next(10, &error)), (std::vector<std::string>{"b"}));
    ASSERT_TRUE(direct->Settle(AllSent(*direct->Next(10, &error)), "t3", &error)) << error;

    // Through a pooler: before it is reached it knows nothing; once its server is known, it
    // is the same database, with nothing to send.
    auto pooled = CDatabaseOutbox::Open(path, "host=pooler port=6432", &error);
    EXPECT_EQ(pooled->Waiting(&error), 2);
    ASSERT_TRUE(pooled->Reached("system 7 database line", "t4", &error)) << error;
    EXPECT_EQ(pooled->Waiting(&error), 0);
    // The next launch knows where the pooler leads before it connects.
    auto again = CDatabaseOutbox::Open(path, "host=pooler port=6432", &error);
    EXPECT_EQ(again->Target(), "system 7 database line");
    EXPECT_EQ(again->Waiting(&error), 0);
    // Another server at the old address (a new cluster) has none of them.
    ASSERT_TRUE(direct->Reached("system 9 database line", "t5", &error)) << error;
    EXPECT_EQ(direct->Waiting(&error), 2);
}

TEST(DatabaseOutbox, AnOlderJournalIsBroughtUpWithItsRowsWaiting) {
    const TempDir dir;
    const std::string path = dir.File("old.sqlite");
    Execute(path, std::string(kJournalSchemaSql) +
                      "INSERT INTO attempts (attempt_id, started_utc, ended_utc, station, slot, "
                      "port, baud_rate, block_size, base_address, attempt, result, exit_status) "
                      "VALUES ('old', 'x', 'y', 's', 'p', 'p', 1, 2, 3, 1, 'ok', 0);"
                      "PRAGMA user_version = 1;");
    std::string error;
    auto journal = CJournal::Open(path, &error);
    ASSERT_NE(journal, nullptr) << error;
    Add(*journal, "new");
    auto outbox = CDatabaseOutbox::Open(path, "host=db", &error);
    ASSERT_NE(outbox, nullptr) << error;
    EXPECT_EQ(Ids(*outbox->Next(10, &error)), (std::vector<std::string>{"old", "new"}));

    journal.reset();
    Execute(path, "PRAGMA user_version = " + std::to_string(kJournalSchemaVersion + 1));
    EXPECT_EQ(CJournal::Open(path, &error), nullptr);  // newer than this program
    EXPECT_NE(error.find("newer"), std::string::npos) << error;
}

}  // namespace
