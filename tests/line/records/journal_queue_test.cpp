// The rows on their way into a real journal file that fails under them: another connection
// holding the write lock, the file deleted, the file replaced. After each: every row in one
// journal once, none in a file that is not the journal, and the line held while any waits.
#include "line/records/journal_queue.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "temp_dir.h"

namespace {

// The queue's patience in seconds; with the first refused row at time 10, GivenUp turns true at 70
// and not a second before.
constexpr double kWaitSeconds = 60;

// Every field but the id and the slot is the same for each row, so the journal's ids alone tell
// which rows arrived and in what order.
JournalRow Row(const std::string& id) {
    JournalRow row;
    row.attemptId = id;
    row.startedUtc = "2026-11-01T10:00:00.000Z";
    row.endedUtc = "2026-11-01T10:00:09.000Z";
    row.station = "bay 3";
    row.slot = "slot-" + id;
    row.port = "/dev/pts/3";
    row.result = AttemptResult::Ok;
    return row;
}

// Another program's connection to a file.
class CConnection {
  public:
    // A second, separate SQLite connection to the same file, so a lock it takes or a read it makes
    // comes from outside the queue's own connection.
    explicit CConnection(const std::string& path) { sqlite3_open(path.c_str(), &m_db); }
    ~CConnection() { sqlite3_close(m_db); }
    CConnection(const CConnection&) = delete;
    CConnection& operator=(const CConnection&) = delete;
    // sqlite3_exec runs every statement in the text, and a transaction it begins stays open on
    // this connection between calls, so the write lock lasts until a later ROLLBACK.
    bool Run(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == 0; }
    std::string Answer(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        // The answer stays an error text unless preparing and the first step both succeed and a
        // row comes back.
        std::string answer = "error: " + std::string(sqlite3_errmsg(m_db));
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            // A NULL value reads as an empty string: group_concat over no rows is NULL, so a
            // journal with no rows reads "".
            answer = text != nullptr ? reinterpret_cast<const char*>(text) : "";
        }
        // Reached on every path, including when preparing failed and the statement is still null.
        sqlite3_finalize(statement);
        return answer;
    }

  private:
    sqlite3* m_db = nullptr;
};

// Reads the ids in insertion order, joined by single spaces, so rows a, b, c give "a b c"; a row
// written twice or out of order shows in the text.
std::string Ids(const std::string& path) {
    CConnection reader(path);
    return reader.Answer(
        "SELECT group_concat(attempt_id, ' ') FROM "
        "(SELECT attempt_id FROM attempts ORDER BY rowid)");
}

class JournalQueue : public ::testing::Test {
  protected:
    // Each test gets a fresh journal file in its own temp folder and a queue over it; m_told keeps
    // every text the queue reports, in order, including the empty one it sends when the trouble
    // ends.
    void SetUp() override {
        std::string error;
        m_journal = CJournal::Open(Journal(), &error);
        ASSERT_NE(m_journal, nullptr) << error;
        m_queue = std::make_unique<CJournalQueue>(*m_journal, kWaitSeconds);
        m_queue->OnTrouble([this](const std::string& text) { m_told.push_back(text); });
    }
    std::string Journal() const { return m_dir.File("journal.sqlite"); }
    std::string Folder() const { return m_dir.File("out"); }

    // Declared first so it is destroyed last, after the queue and the journal have let go of the
    // files inside it.
    TempDir m_dir;
    std::unique_ptr<CJournal> m_journal;
    std::unique_ptr<CJournalQueue> m_queue;
    std::vector<std::string> m_told;
};

TEST_F(JournalQueue, ARowTheLockedJournalRefusesWaitsHoldsTheLineAndIsWrittenOnceItIsFree) {
    // Added while nothing holds the lock, so "a" goes straight into the journal.
    m_queue->Add(Row("a"), 0);
    CConnection other(Journal());
    // The open exclusive transaction blocks writes through any other connection; the row it
    // inserts is rolled back later and never lands.
    ASSERT_TRUE(other.Run("BEGIN EXCLUSIVE; INSERT INTO forwarded VALUES ('x', 'y', 'z')"));
    m_queue->Add(Row("b"), 10);
    m_queue->Add(Row("c"), 11);  // waits behind b, in order
    EXPECT_FALSE(m_queue->TakesRows());
    ASSERT_EQ(m_told.size(), 2u);  // told again as the count changed
    EXPECT_NE(m_told[0].find("database is locked"), std::string::npos) << m_told[0];
    EXPECT_NE(m_told[0].find("1 row waits"), std::string::npos) << m_told[0];
    EXPECT_EQ(m_told[1], m_queue->Trouble());
    EXPECT_NE(m_queue->Trouble().find("2 rows wait"), std::string::npos) << m_queue->Trouble();
    EXPECT_NE(m_queue->Trouble().find("no new run starts"), std::string::npos);
    // Under the lock the queue tries once a second after its last refused row at 11, so at 11.5
    // the next try is 500 ms away.
    EXPECT_EQ(m_queue->Retry(11.5), 500);  // a try each second
    // The wait counts from the first refused row at 10, not the latest one at 11.
    EXPECT_FALSE(m_queue->GivenUp(10 + kWaitSeconds - 1));
    EXPECT_TRUE(m_queue->GivenUp(10 + kWaitSeconds));

    ASSERT_TRUE(other.Run("ROLLBACK"));
    // With the lock gone this try writes b then c behind a, and the empty text tells the listener
    // the trouble is over.
    m_queue->Retry(12);
    EXPECT_TRUE(m_queue->TakesRows());
    EXPECT_EQ(m_queue->Trouble(), "");
    EXPECT_EQ(m_told.back(), "");
    EXPECT_EQ(Ids(Journal()), "a b c");
    const JournalEnding ending = m_queue->Finish(Folder());
    EXPECT_FALSE(ending.failed);
    // The run did not fail, yet the lock it met while running is still listed at its end.
    ASSERT_EQ(ending.problems.size(), 1u);  // the trouble there was is told at the end
    EXPECT_NE(ending.problems[0].find("database is locked"), std::string::npos);
}

TEST_F(JournalQueue, RowsAJournalLockedToTheEndTakesAreKeptInTheOutputFolder) {
    ASSERT_TRUE(std::filesystem::create_directory(Folder()));
    CConnection other(Journal());
    // Held through Finish, so neither row ever reaches the journal.
    ASSERT_TRUE(other.Run("BEGIN EXCLUSIVE; INSERT INTO forwarded VALUES ('x', 'y', 'z')"));
    m_queue->Add(Row("a"), 0);
    m_queue->Add(Row("b"), 1);
    const JournalEnding ending = m_queue->Finish(Folder());
    EXPECT_TRUE(ending.failed);
    // The rows the locked journal never took are in their own file in the output folder, and the
    // problem names that file.
    const std::string kept = Folder() + "/" + kUnwrittenJournalName;
    EXPECT_EQ(Ids(kept), "a b");
    ASSERT_FALSE(ending.problems.empty());
    EXPECT_NE(ending.problems[0].find(kept), std::string::npos) << ending.problems[0];
    ASSERT_TRUE(other.Run("ROLLBACK"));
    // The journal holds no row at all, so each row lives in the kept file only.
    EXPECT_EQ(Ids(Journal()), "");  // in one journal, not in both
}

TEST_F(JournalQueue, AJournalDeletedUnderTheLaunchIsNeverWrittenAgainAndIsRescuedWhole) {
    ASSERT_TRUE(std::filesystem::create_directory(Folder()));
    m_queue->Add(Row("a"), 0);
    // The queue's connection stays open on the unlinked file, where rows would go to a file no
    // name leads to.
    ASSERT_EQ(unlink(Journal().c_str()), 0);
    // Found without any new row, and unlike a lock it is not waited out: GivenUp is true at once.
    EXPECT_EQ(m_queue->Retry(1), -1);  // found at the next look, before any row comes
    EXPECT_FALSE(m_queue->TakesRows());
    ASSERT_EQ(m_told.size(), 1u);
    EXPECT_NE(m_told[0].find("was deleted"), std::string::npos) << m_told[0];
    EXPECT_TRUE(m_queue->GivenUp(1));
    m_queue->Add(Row("b"), 2);
    EXPECT_FALSE(std::filesystem::exists(Journal()));  // no new file in its place
    const JournalEnding ending = m_queue->Finish(Folder());
    EXPECT_TRUE(ending.failed);
    const std::string rescued = Folder() + "/" + kRescuedJournalName;
    // "a" had reached the deleted file and "b" never left the queue; both end up in the rescued
    // file, in order.
    EXPECT_EQ(Ids(rescued), "a b");
    ASSERT_FALSE(ending.problems.empty());
    EXPECT_NE(ending.problems[0].find(rescued), std::string::npos) << ending.problems[0];
    EXPECT_FALSE(std::filesystem::exists(Journal()));
}

TEST_F(JournalQueue, AJournalReplacedUnderTheLaunchKeepsTheNewFileAsItCame) {
    ASSERT_TRUE(std::filesystem::create_directory(Folder()));
    m_queue->Add(Row("a"), 0);
    const std::string other = m_dir.File("other.sqlite");
    {
        std::string error;
        const std::unique_ptr<CJournal> journal = CJournal::Open(other, &error);
        ASSERT_NE(journal, nullptr) << error;
        ASSERT_TRUE(journal->Add(Row("theirs"), &error)) << error;
    }
    ASSERT_EQ(std::rename(other.c_str(), Journal().c_str()), 0);
    m_queue->Add(Row("b"), 1);
    EXPECT_FALSE(m_queue->TakesRows());
    EXPECT_NE(m_queue->Trouble().find("was replaced by another file"), std::string::npos)
        << m_queue->Trouble();
    EXPECT_TRUE(m_queue->Finish(Folder()).failed);
    m_journal.reset();  // the launch ends: its connection closes
    m_queue.reset();
    // The rescued file holds the queue's rows, while the file now at the journal's path holds only
    // its own row and passes SQLite's integrity check.
    EXPECT_EQ(Ids(Folder() + "/" + kRescuedJournalName), "a b");
    EXPECT_EQ(Ids(Journal()), "theirs");
    CConnection check(Journal());
    EXPECT_EQ(check.Answer("PRAGMA integrity_check"), "ok");
}

}  // namespace
