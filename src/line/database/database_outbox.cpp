/*
 * Keeps the forwarding state in the SQLite journal. Waiting attempts are read oldest first, past a
 * remembered rowid, and exclude any attempt that has a forwarded or refused mark under the current
 * key. Marks are written in IMMEDIATE transactions, so a batch is marked all or none. The key is
 * the server's identity once it is known and the address until then; Reached copies marks kept
 * under the address alone to the identity. Reached and Unmark reset m_settledThrough to 0, so the
 * next Next scans from the start again.
 */
#include "line/database/database_outbox.h"

#include <sqlite3.h>

namespace {

// A journal another program holds is waited for this long (each try a few milliseconds
// apart), unless the launch stops.
constexpr int kBusyTries = 2000;
// Up to 2000 pauses of 5 ms, about ten seconds of sleep, before SQLite gives up on a locked
// journal with SQLITE_BUSY.
constexpr int kBusyPauseMs = 5;

// A row waits when neither forwarded nor refused holds its attempt_id under the key bound as ?1.
// Next and Waiting share this text, so the rows handed out and the count always agree.
const char* const kUnsettled =
    "NOT EXISTS (SELECT 1 FROM forwarded f WHERE f.attempt_id = a.attempt_id AND f.target = "
    "?1) AND NOT EXISTS (SELECT 1 FROM refused r WHERE r.attempt_id = a.attempt_id AND "
    "r.target = ?1)";

// Column 0 is a.rowid, so Next reads kDatabaseColumns[i] from column i+1. For example, columns
// attempt_id and station give "SELECT a.rowid, a.attempt_id, a.station FROM attempts a WHERE
// a.rowid > ?2 AND … ORDER BY a.rowid LIMIT ?3". The rowid order is what lets Settle keep the last
// row as the settled boundary.
std::string SelectSql() {
    std::string sql = "SELECT a.rowid";
    for (const char* column : kDatabaseColumns) sql += std::string(", a.") + column;
    return sql + " FROM attempts a WHERE a.rowid > ?2 AND " + kUnsettled +
           " ORDER BY a.rowid LIMIT ?3";
}

// A prepared statement, finalized whatever happens.
class CStatement {
  public:
    // A failed prepare leaves m_statement null. Callers test Get() before stepping, and
    // sqlite3_finalize accepts null.
    CStatement(sqlite3* db, const std::string& sql) {
        sqlite3_prepare_v2(db, sql.c_str(), -1, &m_statement, nullptr);
    }
    ~CStatement() { sqlite3_finalize(m_statement); }
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;
    sqlite3_stmt* Get() const { return m_statement; }
    // SQLITE_TRANSIENT makes SQLite copy the text, so the string may be a temporary that is gone
    // before the step, as with Change's brace lists.
    void BindText(int index, const std::string& text) {
        sqlite3_bind_text(m_statement, index, text.c_str(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    // A NULL column comes back as "", so Refused and Marked cannot tell NULL from empty text.
    std::string Text(int column) const {
        const unsigned char* text = sqlite3_column_text(m_statement, column);
        return text == nullptr ? "" : reinterpret_cast<const char*>(text);
    }

  private:
    sqlite3_stmt* m_statement = nullptr;
};

std::string JournalError(sqlite3* db) { return std::string("the journal: ") + sqlite3_errmsg(db); }

bool Execute(sqlite3* db, const char* sql, std::string* error) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    *error = JournalError(db);
    return false;
}

// Runs a statement that returns no rows; binds the texts as ?1, ?2 and on.
bool Change(sqlite3* db, const char* sql, const std::vector<std::string>& texts,
            std::string* error) {
    // The error below covers both a failed prepare and a step that does not end in SQLITE_DONE,
    // such as a constraint failure; an INSERT OR IGNORE that skips an existing row still ends in
    // DONE.
    CStatement statement(db, sql);
    for (size_t i = 0; i < texts.size(); ++i) statement.BindText(static_cast<int>(i) + 1, texts[i]);
    if (statement.Get() != nullptr && sqlite3_step(statement.Get()) == SQLITE_DONE) return true;
    *error = JournalError(db);
    return false;
}

// Statements in one transaction: all of them or none.
template <typename Steps>
bool InTransaction(sqlite3* db, std::string* error, Steps steps) {
    // IMMEDIATE takes the write lock before any step. A journal held by another program is
    // therefore waited for (through BusyWait) here, not halfway through the steps.
    if (!Execute(db, "BEGIN IMMEDIATE", error)) return false;
    if (steps() && Execute(db, "COMMIT", error)) return true;
    // Reached when a step or the COMMIT failed. The ROLLBACK's own result is ignored, because
    // *error already holds the failing statement's message.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

// SQLite's busy handler: returning 1 retries the locked operation, and returning 0 gives up with
// SQLITE_BUSY. `tries` counts earlier calls for the same lock, so the call with tries == 2000 ends
// it. `stop` is the flag passed to Open, and a set flag ends the wait at once.
int BusyWait(void* stop, int tries) {
    if (tries >= kBusyTries) return 0;
    if (stop != nullptr && static_cast<const std::atomic<bool>*>(stop)->load()) return 0;
    sqlite3_sleep(kBusyPauseMs);
    return 1;
}

}  // namespace

CDatabaseOutbox::CDatabaseOutbox(sqlite3* db, std::string address)
    : m_address(std::move(address)), m_db(db) {}

std::unique_ptr<CDatabaseOutbox> CDatabaseOutbox::Open(const std::string& journalPath,
                                                       const std::string& address,
                                                       std::string* error,
                                                       const std::atomic<bool>* stop) {
    sqlite3* db = nullptr;
    // NOFOLLOW refuses a path that is a symbolic link. There is no CREATE flag, so a journal that
    // does not exist is an error, not a new empty file.
    if (sqlite3_open_v2(journalPath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW,
                        nullptr) != SQLITE_OK) {
        *error = "cannot open the journal " + journalPath + ": " +
                 (db != nullptr ? sqlite3_errmsg(db) : "out of memory");
        // sqlite3_open_v2 can hand back a handle even when it fails, and that handle still needs
        // closing; closing a null handle does nothing.
        sqlite3_close(db);
        return nullptr;
    }
    // The const_cast only fits the void* parameter; BusyWait does nothing with the flag but load
    // it.
    sqlite3_busy_handler(db, BusyWait, const_cast<std::atomic<bool>*>(stop));
    // From here the outbox owns db, so the early return below closes it through the destructor.
    std::unique_ptr<CDatabaseOutbox> outbox(new CDatabaseOutbox(db, address));
    CStatement known(db, "SELECT target FROM database_targets WHERE address = ?1");
    known.BindText(1, address);
    const int step = known.Get() != nullptr ? sqlite3_step(known.Get()) : SQLITE_ERROR;
    // SQLITE_DONE, an address never reached, leaves m_target empty, so Key() uses the address
    // itself.
    if (step == SQLITE_ROW) outbox->m_target = known.Text(0);
    if (step != SQLITE_ROW && step != SQLITE_DONE) {
        *error = JournalError(db);
        return nullptr;
    }
    return outbox;
}

CDatabaseOutbox::~CDatabaseOutbox() { sqlite3_close(m_db); }

bool CDatabaseOutbox::Reached(const std::string& target, const std::string& reachedUtc,
                              std::string* error) {
    // The same identity again writes nothing and keeps m_settledThrough, since the key does not
    // change.
    if (target == m_target) return true;
    // An address never reached before may have marks of its own (a journal from before
    // servers were known by identity): those rows are this server's. A known address that now
    // leads to another server (a new cluster) has none of them.
    const bool adoptMarks = m_target.empty();
    // For example, an address never reached keeps its marks under the address; Reached("X") copies
    // them to X and maps the address to X. An address mapped to Y before gets no copies, so every
    // row without an X mark waits again for X.
    const bool ok = InTransaction(m_db, error, [&] {
        return (!adoptMarks ||
                Change(m_db,
                       "INSERT OR IGNORE INTO forwarded (attempt_id, target, forwarded_utc) "
                       "SELECT attempt_id, ?1, forwarded_utc FROM forwarded WHERE target = ?2",
                       {target, m_address}, error)) &&
               Change(m_db,
                      "INSERT OR REPLACE INTO database_targets (address, target, reached_utc) "
                      "VALUES (?1, ?2, ?3)",
                      {m_address, target, reachedUtc}, error);
    });
    if (ok) {
        m_target = target;
        // The key changed, so rows settled under the old key may wait under the new one; the scan
        // starts again at rowid 0.
        m_settledThrough = 0;
    }
    return ok;
}

std::optional<std::vector<OutboxRow>> CDatabaseOutbox::Next(int most, std::string* error) {
    CStatement select(m_db, SelectSql());
    if (select.Get() == nullptr) {
        *error = JournalError(m_db);
        return std::nullopt;
    }
    select.BindText(1, Key());
    // Rows at or below m_settledThrough were all settled under this key, so the scan starts after
    // them.
    sqlite3_bind_int64(select.Get(), 2, m_settledThrough);
    sqlite3_bind_int(select.Get(), 3, most);
    std::vector<OutboxRow> rows;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(select.Get())) == SQLITE_ROW) {
        OutboxRow& row = rows.emplace_back();
        row.rowid = sqlite3_column_int64(select.Get(), 0);
        for (size_t i = 0; i < kDatabaseColumns.size(); ++i) {
            const int column = static_cast<int>(i) + 1;
            const unsigned char* text = sqlite3_column_text(select.Get(), column);
            // nullopt keeps NULL apart from empty text; the length comes from
            // sqlite3_column_bytes, taken after the text conversion.
            row.values.push_back(
                text == nullptr
                    ? std::nullopt
                    : std::optional<std::string>(std::string(
                          reinterpret_cast<const char*>(text),
                          static_cast<size_t>(sqlite3_column_bytes(select.Get(), column)))));
        }
    }
    // On a failed step, the rows already read are dropped with the error.
    if (step != SQLITE_DONE) {
        *error = JournalError(m_db);
        return std::nullopt;
    }
    return rows;
}

bool CDatabaseOutbox::Settle(const std::vector<SettledRow>& rows, const std::string& utc,
                             std::string* error) {
    // An empty list marks nothing and leaves m_settledThrough as it is.
    if (rows.empty()) return true;
    const bool ok = InTransaction(m_db, error, [&] {
        for (const SettledRow& settled : rows) {
            // A refusal goes to refused with the server's reason; any other row goes to forwarded.
            // OR IGNORE lets an attempt that already has a mark under this key pass without
            // failing the batch.
            const bool done =
                settled.refusal
                    ? Change(m_db,
                             "INSERT OR IGNORE INTO refused (attempt_id, target, refused_utc, "
                             "reason) VALUES (?1, ?2, ?3, ?4)",
                             {settled.row->AttemptId(), Key(), utc, *settled.refusal}, error)
                    : Change(m_db,
                             "INSERT OR IGNORE INTO forwarded (attempt_id, target, "
                             "forwarded_utc) VALUES (?1, ?2, ?3)",
                             {settled.row->AttemptId(), Key(), utc}, error);
            if (!done) return false;
        }
        return true;
    });
    // Rows come in Next's rowid order, so the last one has the largest rowid. For example,
    // settling rowids 41 to 45 sets 45, and the next Next asks for rowid > 45.
    if (ok) m_settledThrough = rows.back().row->rowid;
    return ok;
}

std::optional<int64_t> CDatabaseOutbox::Waiting(std::string* error) {
    // No rowid bound here, so every waiting row is counted, whatever m_settledThrough is.
    CStatement count(m_db, std::string("SELECT count(*) FROM attempts a WHERE ") + kUnsettled);
    count.BindText(1, Key());
    if (count.Get() == nullptr || sqlite3_step(count.Get()) != SQLITE_ROW) {
        *error = JournalError(m_db);
        return std::nullopt;
    }
    return sqlite3_column_int64(count.Get(), 0);
}

std::optional<std::vector<RefusedRow>> CDatabaseOutbox::Refused(std::string* error) {
    CStatement select(m_db,
                      "SELECT attempt_id, reason FROM refused WHERE target = ?1 ORDER BY "
                      "refused_utc, attempt_id");
    select.BindText(1, Key());
    std::vector<RefusedRow> rows;
    // SQLITE_ERROR after a failed prepare skips the loop and goes straight to the error.
    int step = select.Get() != nullptr ? SQLITE_ROW : SQLITE_ERROR;
    while (step == SQLITE_ROW && (step = sqlite3_step(select.Get())) == SQLITE_ROW) {
        rows.push_back({select.Text(0), select.Text(1)});
    }
    if (step != SQLITE_DONE) {
        *error = JournalError(m_db);
        return std::nullopt;
    }
    return rows;
}

std::optional<std::vector<std::string>> CDatabaseOutbox::Marked(int skip, int most,
                                                                std::string* error) {
    // Newest first, by the order the marks were written in forwarded, not by the attempts' order.
    // For example, skip 100 and most 50 give the 101st to the 150th newest marks.
    CStatement select(m_db,
                      "SELECT attempt_id FROM forwarded WHERE target = ?1 ORDER BY rowid "
                      "DESC LIMIT ?2 OFFSET ?3");
    select.BindText(1, Key());
    sqlite3_bind_int(select.Get(), 2, most);
    sqlite3_bind_int(select.Get(), 3, skip);
    std::vector<std::string> ids;
    int step = select.Get() != nullptr ? SQLITE_ROW : SQLITE_ERROR;
    while (step == SQLITE_ROW && (step = sqlite3_step(select.Get())) == SQLITE_ROW) {
        ids.push_back(select.Text(0));
    }
    if (step != SQLITE_DONE) {
        *error = JournalError(m_db);
        return std::nullopt;
    }
    return ids;
}

bool CDatabaseOutbox::Unmark(const std::vector<std::string>& attemptIds, std::string* error) {
    const bool ok = InTransaction(m_db, error, [&] {
        for (const std::string& id : attemptIds) {
            if (!Change(m_db, "DELETE FROM forwarded WHERE attempt_id = ?1 AND target = ?2",
                        {id, Key()}, error)) {
                return false;
            }
        }
        return true;
    });
    // Unmarked rows may lie below m_settledThrough, so the boundary goes back to 0 for Next to
    // find them again.
    if (ok) m_settledThrough = 0;
    return ok;
}
