#pragma once
// The results journal: an SQLite database with one row per attempt. Each row is written in a
// transaction of its own when its attempt ends, in WAL mode, so that a launcher killed at any
// moment leaves every row it wrote whole and none half written. Several launchers of one
// station may share it.

#include <functional>
#include <memory>
#include <string>

#include "line/records/journal_row.h"

struct sqlite3;
struct sqlite3_stmt;

class CJournal {
  public:
    // Opens the journal, creating it (and its schema) when it is not there. Refuses a file
    // that is another kind of database or one of a newer schema.
    static std::unique_ptr<CJournal> Open(const std::string& path, std::string* error);
    ~CJournal();
    CJournal(const CJournal&) = delete;
    CJournal& operator=(const CJournal&) = delete;

    bool Add(const JournalRow& row, std::string* error);
    // Called after each row that Add wrote: what else keeps the rows learns of it.
    void OnAdded(std::function<void()> added) { m_added = std::move(added); }

  private:
    CJournal(sqlite3* db, sqlite3_stmt* insert) : m_db(db), m_insert(insert) {}
    sqlite3* m_db;
    sqlite3_stmt* m_insert;
    std::function<void()> m_added;
};
