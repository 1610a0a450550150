#pragma once
// The journal as the shared database's outbox: the attempts that have not yet reached one
// database, oldest first, the marks of those it has, and those it refused. A database is
// known by what its server says it is (database_targets maps each address to it), so that
// another address of the same database sends nothing twice. On a connection of its own,
// for the thread that forwards them.

#include <atomic>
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

// A row the database has now: sent, or refused for the reason given.
struct SettledRow {
    const OutboxRow* row = nullptr;
    std::optional<std::string> refusal;
};

struct RefusedRow {
    std::string attemptId;
    std::string reason;
};

class CDatabaseOutbox {
  public:
    // Opens a journal that CJournal has made; address names the database as the connection
    // string does (host, port, database name). A journal that another program holds locked
    // is waited for while `stop` is false, at most its busy timeout.
    static std::unique_ptr<CDatabaseOutbox> Open(const std::string& journalPath,
                                                 const std::string& address, std::string* error,
                                                 const std::atomic<bool>* stop = nullptr);
    ~CDatabaseOutbox();
    CDatabaseOutbox(const CDatabaseOutbox&) = delete;
    CDatabaseOutbox& operator=(const CDatabaseOutbox&) = delete;

    // The server's identity the address led to last; empty when it was never reached.
    const std::string& Target() const { return m_target; }
    // The address leads to the server `target`: the marks kept under the address alone (an
    // older journal) or under the identity are this server's from now on.
    bool Reached(const std::string& target, const std::string& reachedUtc, std::string* error);

    // Up to `most` of the attempts that wait, in the order they were written.
    std::optional<std::vector<OutboxRow>> Next(int most, std::string* error);
    // Marks rows Next gave (in its order), all of them in one transaction.
    bool Settle(const std::vector<SettledRow>& rows, const std::string& utc, std::string* error);
    std::optional<int64_t> Waiting(std::string* error);
    std::optional<std::vector<RefusedRow>> Refused(std::string* error);
    // The attempts marked as sent to this database, newest first: `most` of them after the
    // `skip` newest.
    std::optional<std::vector<std::string>> Marked(int skip, int most, std::string* error);
    // Forgets the marks of these attempts, so that they are sent again.
    bool Unmark(const std::vector<std::string>& attemptIds, std::string* error);

  private:
    CDatabaseOutbox(sqlite3* db, std::string address);
    const std::string& Key() const { return m_target.empty() ? m_address : m_target; }
    std::string m_address;
    std::string m_target;
    sqlite3* m_db;
    // Every row up to this one has been settled: rows are only ever added, with larger rowids.
    int64_t m_settledThrough = 0;
};
