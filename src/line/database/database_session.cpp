#include "line/database/database_session.h"

#include <libpq-fe.h>

#include "line/database/database_schema.h"

namespace {

// Stations that start together take turns at making the schema.
constexpr const char* kSchemaLockKey = "7411853200419";
// A statement the server cannot finish (a table locked by someone) ends rather than holds
// the rows behind it.
constexpr const char* kStatementTimeoutSql = "SET statement_timeout = 20000";

struct ResultClear {
    void operator()(PGresult* result) const { PQclear(result); }
};

}  // namespace

std::unique_ptr<CDatabaseSession> CDatabaseSession::Connect(const DatabaseTarget& target,
                                                            std::string* error) {
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    for (size_t i = 0; i < target.keywords.size(); ++i) {
        keywords.push_back(target.keywords[i].c_str());
        values.push_back(target.values[i].c_str());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* connection = PQconnectdbParams(keywords.data(), values.data(), 0);
    if (connection == nullptr || PQstatus(connection) != CONNECTION_OK) {
        *error = "cannot connect: " +
                 Scrubbed(connection != nullptr ? PQerrorMessage(connection) : "out of memory",
                          target.secrets);
        PQfinish(connection);
        return nullptr;
    }
    std::unique_ptr<CDatabaseSession> session(new CDatabaseSession(connection, target));
    if (!session->Run(kStatementTimeoutSql, {}, error) || !session->PrepareSchema(error)) {
        return nullptr;
    }
    return session;
}

CDatabaseSession::~CDatabaseSession() { PQfinish(m_connection); }

bool CDatabaseSession::Run(const char* sql, const std::vector<const char*>& values,
                           std::string* error, std::string* firstValue) {
    const std::unique_ptr<PGresult, ResultClear> result(
        PQexecParams(m_connection, sql, static_cast<int>(values.size()), nullptr, values.data(),
                     nullptr, nullptr, 0));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        *error = Scrubbed(PQerrorMessage(m_connection), m_secrets);
        return false;
    }
    if (firstValue != nullptr) {
        *firstValue = PQntuples(result.get()) > 0 ? PQgetvalue(result.get(), 0, 0) : "";
    }
    return true;
}

bool CDatabaseSession::PrepareSchema(std::string* error) {
    std::string version;
    const std::string ours = std::to_string(kDatabaseSchemaVersion);
    bool ok = Run("BEGIN", {}, error) &&
              Run("SELECT pg_advisory_xact_lock($1::bigint)", {kSchemaLockKey}, error) &&
              Run("CREATE TABLE IF NOT EXISTS orvaneflash_schema (version integer NOT NULL, "
                  "applied_utc timestamptz NOT NULL DEFAULT now())",
                  {}, error) &&
              Run("SELECT coalesce(max(version), 0) FROM orvaneflash_schema", {}, error, &version);
    if (ok && version == "0") {
        for (const char* statement : kDatabaseSchemaStatements)
            ok = ok && Run(statement, {}, error);
        ok = ok && Run("INSERT INTO orvaneflash_schema (version) VALUES ($1::integer)",
                       {ours.c_str()}, error);
    } else if (ok && std::stoi(version) > kDatabaseSchemaVersion) {
        *error = "the database has results schema " + version + ", newer than this program's " +
                 ours + "; use a newer orvaneflash-line";
        ok = false;
    }
    if (!ok) {
        std::string ignored;
        Run("ROLLBACK", {}, &ignored);
        return false;
    }
    return Run("COMMIT", {}, error);
}

bool CDatabaseSession::Add(const std::vector<OutboxRow>& rows, std::string* error) {
    if (!Run("BEGIN", {}, error)) return false;
    for (const OutboxRow& row : rows) {
        std::vector<const char*> values;
        for (const auto& value : row.values) values.push_back(value ? value->c_str() : nullptr);
        if (!Run(kDatabaseInsertSql, values, error)) {
            *error = "attempt " + row.AttemptId() + ": " + *error;
            std::string ignored;
            Run("ROLLBACK", {}, &ignored);
            return false;
        }
    }
    return Run("COMMIT", {}, error);
}
