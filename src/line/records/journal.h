#pragma once
// The results journal: an SQLite database with one row per attempt. Each row is written in a
// transaction of its own when its attempt ends, in WAL mode, so that a launcher killed at any
// moment leaves every row it wrote whole and none half written. Several launchers of one
// station may share it. Before each write it makes sure that its path still leads to the file
// it opened: a journal deleted or replaced under a running launch is never written again, and
// no other file is written in its place.

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>

#include "line/records/journal_row.h"

struct sqlite3;
struct sqlite3_stmt;

class CJournal {
  public:
    // Opens the journal, creating it (and its schema) when it is not there. Refuses, before
    // changing anything in it, a file that is another kind of database or one of a newer
    // schema; and a path that keeps nothing (":memory:") or whose own name is a link.
    static std::unique_ptr<CJournal> Open(const std::string& path, std::string* error);
    ~CJournal();
    CJournal(const CJournal&) = delete;
    CJournal& operator=(const CJournal&) = delete;

    // The file's path, absolute, its folder's links resolved.
    const std::string& Path() const { return m_path; }
    bool Add(const JournalRow& row, std::string* error);
    // Why the path no longer leads to the file opened ("" while it does); checked again here.
    const std::string& CheckLost();
    // Whether the attempt's row is in the journal.
    bool Holds(const std::string& attemptId);
    // A whole copy of the journal as it stands, in a new file.
    bool CopyTo(const std::string& path, std::string* error);
    // Called after each row that Add wrote: what else keeps the rows learns of it.
    void OnAdded(std::function<void()> added) { m_added = std::move(added); }

  private:
    CJournal(sqlite3* db, sqlite3_stmt* insert, std::string path, dev_t device, ino_t inode)
        : m_db(db), m_insert(insert), m_path(std::move(path)), m_device(device), m_inode(inode) {}
    sqlite3* m_db;
    sqlite3_stmt* m_insert;
    std::string m_path;
    dev_t m_device;  // the file opened
    ino_t m_inode;
    std::string m_lost;
    std::function<void()> m_added;
};
