#pragma once
// One connection to the shared results database: made with the schema in place, then used
// to add attempts. Every value goes as a parameter, never into the text of a statement.

#include <memory>
#include <string>
#include <vector>

#include "line/database/database_outbox.h"
#include "line/database/database_target.h"

struct pg_conn;

class CDatabaseSession {
  public:
    // Connects and creates the schema when the database has none; refuses a newer schema.
    static std::unique_ptr<CDatabaseSession> Connect(const DatabaseTarget& target,
                                                     std::string* error);
    ~CDatabaseSession();
    CDatabaseSession(const CDatabaseSession&) = delete;
    CDatabaseSession& operator=(const CDatabaseSession&) = delete;

    // Adds the rows in one transaction; an attempt already there is left as it is.
    bool Add(const std::vector<OutboxRow>& rows, std::string* error);

  private:
    CDatabaseSession(pg_conn* connection, const DatabaseTarget& target)
        : m_connection(connection), m_secrets(target.secrets) {}
    bool Run(const char* sql, const std::vector<const char*>& values, std::string* error,
             std::string* firstValue = nullptr);
    bool PrepareSchema(std::string* error);

    pg_conn* m_connection;
    std::vector<std::string> m_secrets;
};
