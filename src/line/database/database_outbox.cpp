#include "line/database/database_outbox.h"

#include <sqlite3.h>

namespace {

constexpr int kBusyTimeoutMs = 10000;

std::string SelectSql() {
    std::string sql = "SELECT a.rowid";
    for (const char* column : kDatabaseColumns) sql += std::string(", a.") + column;
    return sql +
           " FROM attempts a WHERE a.rowid > ?1 AND NOT EXISTS (SELECT 1 FROM forwarded f "
           "WHERE f.attempt_id = a.attempt_id AND f.target = ?2) ORDER BY a.rowid LIMIT ?3";
}

constexpr const char* kWaitingSql =
    "SELECT count(*) FROM attempts a WHERE NOT EXISTS (SELECT 1 FROM forwarded f "
    "WHERE f.attempt_id = a.attempt_id AND f.target = ?1)";
constexpr const char* kMarkSql =
    "INSERT OR IGNORE INTO forwarded (attempt_id, target, forwarded_utc) VALUES (?1, ?2, ?3)";

// A prepared statement, finalized whatever happens.
class CStatement {
  public:
    CStatement(sqlite3* db, const std::string& sql) {
        sqlite3_prepare_v2(db, sql.c_str(), -1, &m_statement, nullptr);
    }
    ~CStatement() { sqlite3_finalize(m_statement); }
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;
    sqlite3_stmt* Get() const { return m_statement; }
    void BindText(int index, const std::string& text) {
        sqlite3_bind_text(m_statement, index, text.c_str(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }

  private:
    sqlite3_stmt* m_statement = nullptr;
};

bool Execute(sqlite3* db, const char* sql, std::string* error) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    *error = std::string("the journal: ") + sqlite3_errmsg(db);
    return false;
}

}  // namespace

std::unique_ptr<CDatabaseOutbox> CDatabaseOutbox::Open(const std::string& journalPath,
                                                       const std::string& target,
                                                       std::string* error) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(journalPath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW,
                        nullptr) != SQLITE_OK) {
        *error = "cannot open the journal " + journalPath + ": " +
                 (db != nullptr ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return std::unique_ptr<CDatabaseOutbox>(new CDatabaseOutbox(db, target));
}

CDatabaseOutbox::~CDatabaseOutbox() { sqlite3_close(m_db); }

std::optional<std::vector<OutboxRow>> CDatabaseOutbox::Next(int most, std::string* error) {
    CStatement select(m_db, SelectSql());
    if (select.Get() == nullptr) {
        *error = std::string("the journal: ") + sqlite3_errmsg(m_db);
        return std::nullopt;
    }
    sqlite3_bind_int64(select.Get(), 1, m_sentThrough);
    select.BindText(2, m_target);
    sqlite3_bind_int(select.Get(), 3, most);
    std::vector<OutboxRow> rows;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(select.Get())) == SQLITE_ROW) {
        OutboxRow& row = rows.emplace_back();
        row.rowid = sqlite3_column_int64(select.Get(), 0);
        for (size_t i = 0; i < kDatabaseColumns.size(); ++i) {
            const int column = static_cast<int>(i) + 1;
            const unsigned char* text = sqlite3_column_text(select.Get(), column);
            row.values.push_back(
                text == nullptr
                    ? std::nullopt
                    : std::optional<std::string>(std::string(
                          reinterpret_cast<const char*>(text),
                          static_cast<size_t>(sqlite3_column_bytes(select.Get(), column)))));
        }
    }
    if (step != SQLITE_DONE) {
        *error = std::string("the journal: ") + sqlite3_errmsg(m_db);
        return std::nullopt;
    }
    return rows;
}

bool CDatabaseOutbox::MarkSent(const std::vector<OutboxRow>& rows, const std::string& sentUtc,
                               std::string* error) {
    if (rows.empty()) return true;
    CStatement mark(m_db, kMarkSql);
    if (mark.Get() == nullptr || !Execute(m_db, "BEGIN IMMEDIATE", error)) {
        if (error->empty()) *error = std::string("the journal: ") + sqlite3_errmsg(m_db);
        return false;
    }
    bool ok = true;
    for (const OutboxRow& row : rows) {
        sqlite3_reset(mark.Get());
        mark.BindText(1, row.AttemptId());
        mark.BindText(2, m_target);
        mark.BindText(3, sentUtc);
        if (sqlite3_step(mark.Get()) != SQLITE_DONE) {
            *error = std::string("the journal: ") + sqlite3_errmsg(m_db);
            ok = false;
            break;
        }
    }
    if (!ok) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    if (!Execute(m_db, "COMMIT", error)) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    m_sentThrough = rows.back().rowid;
    return true;
}

std::optional<int64_t> CDatabaseOutbox::Waiting(std::string* error) {
    CStatement count(m_db, kWaitingSql);
    count.BindText(1, m_target);
    if (count.Get() == nullptr || sqlite3_step(count.Get()) != SQLITE_ROW) {
        *error = std::string("the journal: ") + sqlite3_errmsg(m_db);
        return std::nullopt;
    }
    return sqlite3_column_int64(count.Get(), 0);
}
