#pragma once
// One connection to the shared results database, every step of it bounded: connecting, each
// statement, and a stop that ends what is in flight at once (the connection is dropped; what
// the server had not committed is sent again later, and what it had is ignored then).
// Every value goes as a parameter, never into the text of a statement. Stations only read the
// schema's version and add rows: the schema is the administrator's (see database_setup.h).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "line/database/database_outbox.h"
#include "line/database/database_target.h"
#include "line/database/database_wait.h"

struct pg_conn;

// A query's rows, each value as text (nullopt for NULL).
using DatabaseRows = std::vector<std::vector<std::optional<std::string>>>;

struct DatabaseFailure {
    std::string sqlState;  // the server's code ("23502"); empty when the connection failed
    std::string message;   // one line, without any secret
};

enum class AddOutcome { Added, Refused, Failed };

struct AddResult {
    AddOutcome outcome = AddOutcome::Failed;
    DatabaseFailure failure;  // why, unless Added
};

class CDatabaseSession {
  public:
    // Connects within the bound and checks the schema; refuses a database without one or
    // with a newer one.
    static std::unique_ptr<CDatabaseSession> Connect(const DatabaseTarget& target,
                                                     const DatabaseBound& bound,
                                                     std::string* error);
    // Connects within the bound, for the administrator's steps, which make the schema.
    static std::unique_ptr<CDatabaseSession> Open(const DatabaseTarget& target,
                                                  const DatabaseBound& bound, std::string* error);
    ~CDatabaseSession();
    CDatabaseSession(const CDatabaseSession&) = delete;
    CDatabaseSession& operator=(const CDatabaseSession&) = delete;

    // Adds the rows with one statement, all or none; an attempt already there is left as it
    // is. Refused: the server turned the rows down for what they hold, which sending them
    // again cannot mend.
    AddResult Add(const std::vector<OutboxRow>& rows, const DatabaseBound& bound);
    // One statement's rows; nullopt (with why) when it failed. Without values, the text may
    // hold several statements; the rows are then those of all of them.
    std::optional<DatabaseRows> Query(const std::string& sql,
                                      const std::vector<std::string>& values,
                                      const DatabaseBound& bound, DatabaseFailure* failure);
    // Which of these attempts the database holds (that this role may read).
    std::optional<std::vector<std::string>> Held(const std::vector<std::string>& attemptIds,
                                                 const DatabaseBound& bound,
                                                 DatabaseFailure* failure);
    // What the server says it is: its system identifier and the database's name.
    const std::string& Identity() const { return m_identity; }

  private:
    CDatabaseSession(pg_conn* connection, const DatabaseTarget& target)
        : m_connection(connection), m_secrets(target.secrets) {}
    std::optional<DatabaseRows> Run(const std::string& sql, const std::vector<const char*>& values,
                                    const DatabaseBound& bound, DatabaseFailure* failure);
    bool Flush(const DatabaseBound& bound, DatabaseFailure* failure);
    bool CheckSchema(const DatabaseBound& bound, std::string* error);

    pg_conn* m_connection;
    std::vector<std::string> m_secrets;
    std::string m_identity;
};

// The server's codes that say a row's content is at fault (a data exception, a constraint it
// breaks), not the connection, the grants or the server.
bool IsRowRefusal(const std::string& sqlState);
