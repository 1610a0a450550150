#pragma once
// The journal as the shared database's outbox: the attempts that have not yet reached one
// database, oldest first, and the mark that one has. On a connection of its own, for the
// thread that forwards them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "line/database/database_schema.h"

struct sqlite3;

struct OutboxRow {
    int64_t rowid = 0;
    // The row's columns as text, in the order of kDatabaseColumns; nullopt for NULL.
    std::vector<std::optional<std::string>> values;
    const std::string& AttemptId() const { return *values[0]; }
};

class CDatabaseOutbox {
  public:
    // Opens a journal that CJournal has made; target names the database.
    static std::unique_ptr<CDatabaseOutbox> Open(const std::string& journalPath,
                                                 const std::string& target, std::string* error);
    ~CDatabaseOutbox();
    CDatabaseOutbox(const CDatabaseOutbox&) = delete;
    CDatabaseOutbox& operator=(const CDatabaseOutbox&) = delete;

    // Up to `most` of the attempts that wait, in the order they were written.
    std::optional<std::vector<OutboxRow>> Next(int most, std::string* error);
    // Marks rows Next gave, all of them in one transaction.
    bool MarkSent(const std::vector<OutboxRow>& rows, const std::string& sentUtc,
                  std::string* error);
    std::optional<int64_t> Waiting(std::string* error);

  private:
    CDatabaseOutbox(sqlite3* db, std::string target) : m_db(db), m_target(std::move(target)) {}
    sqlite3* m_db;
    std::string m_target;
    // Every row up to this one has been sent: rows are only ever added, with larger rowids.
    int64_t m_sentThrough = 0;
};
