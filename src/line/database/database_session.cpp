/*
 * Connects to PostgreSQL through libpq's non-blocking calls and runs statements so that every
 * network wait goes through WaitForSocket under a DatabaseBound, which ends at its deadline or
 * when its stop descriptor turns readable. Open drives PQconnectPoll to a connection, and Connect
 * adds CheckSchema, which sends the session's timeouts together with the version check. Query,
 * Held, Add and CheckSchema all end in Run, which sends, flushes and then reads results until
 * libpq has none left, so the connection is idle again for the next call. Error text passes
 * through Scrubbed with the target's secrets before it is kept in a failure or error.
 */
#include "line/database/database_session.h"

#include <libpq-fe.h>
#include <poll.h>

#include "line/database/database_schema.h"
#include "line/database/database_text.h"

namespace {

// The server ends what it cannot finish (a table locked by someone) on its own as well,
// and frees its lock waits once this connection is gone.
constexpr const char* kSessionSettingsSql =
    "SET statement_timeout = 20000; SET lock_timeout = 10000; "
    "SET idle_in_transaction_session_timeout = 20000";

// Frees a PGresult when its Result goes out of scope, so each early return in Run still releases
// the result it holds.
struct ResultClear {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultClear>;

// The server's notices ("... already exists, skipping") are for its log, never a screen.
void IgnoreNotice(void*, const char*) {}

// Prefers libpq's own error text and falls back to `otherwise` when there is none or no connection
// at all; the SQLSTATE stays empty because the fault is the connection's, which Add then counts as
// Failed, not Refused.
DatabaseFailure ConnectionFailure(PGconn* connection, const std::vector<std::string>& secrets,
                                  const std::string& otherwise) {
    const char* message = connection != nullptr ? PQerrorMessage(connection) : "";
    return {"", Scrubbed(*message != '\0' ? message : otherwise.c_str(), secrets)};
}

WaitOutcome WaitForConnection(PGconn* connection, short events, const DatabaseBound& bound) {
    return WaitForSocket(PQsocket(connection), events, bound);
}

// Callers pass only outcomes other than Ready, so anything but Stopped here means TimedOut.
std::string WaitProblem(WaitOutcome outcome) {
    return outcome == WaitOutcome::Stopped ? "stopped while the database had not answered"
                                           : "the database did not answer in time";
}

}  // namespace

// Matches SQLSTATE classes 22 (data exception) and 23 (integrity constraint) by prefix: "23502"
// gives true, "08006" false, and an empty state, as from a lost connection, false.
bool IsRowRefusal(const std::string& sqlState) {
    return sqlState.rfind("22", 0) == 0 || sqlState.rfind("23", 0) == 0;
}

// Open and CheckSchema share one bound, so the whole call ends by the bound's deadline; when the
// check fails the session is destroyed, which closes the connection.
std::unique_ptr<CDatabaseSession> CDatabaseSession::Connect(const DatabaseTarget& target,
                                                            const DatabaseBound& bound,
                                                            std::string* error) {
    std::unique_ptr<CDatabaseSession> session = Open(target, bound, error);
    if (!session || !session->CheckSchema(bound, error)) return nullptr;
    return session;
}

std::unique_ptr<CDatabaseSession> CDatabaseSession::Open(const DatabaseTarget& target,
                                                         const DatabaseBound& bound,
                                                         std::string* error) {
    // libpq takes two null-terminated arrays of the same length; the pointers stay valid because
    // `target` outlives the call.
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    for (size_t i = 0; i < target.keywords.size(); ++i) {
        keywords.push_back(target.keywords[i].c_str());
        values.push_back(target.values[i].c_str());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* connection = PQconnectStartParams(keywords.data(), values.data(), 0);
    std::unique_ptr<CDatabaseSession> session;
    // The session owns the connection before any check, so each failed return below closes it
    // through the destructor.
    if (connection != nullptr) session.reset(new CDatabaseSession(connection, target));
    if (connection == nullptr || PQstatus(connection) == CONNECTION_BAD) {
        *error = "cannot connect: " +
                 ConnectionFailure(connection, target.secrets, "out of memory").message;
        if (!session) PQfinish(connection);
        return nullptr;
    }
    PQsetNoticeProcessor(connection, IgnoreNotice, nullptr);
    // libpq's connect_timeout only holds its blocking calls: this wait is the bound here.
    const DatabaseBound connecting = bound.Within(target.connectTimeout);
    // The first turn waits for the socket to be writable, as libpq's polling protocol expects;
    // each later turn waits in whichever direction PQconnectPoll last asked for, until it reports
    // OK or FAILED.
    for (PostgresPollingStatusType step = PGRES_POLLING_WRITING; step != PGRES_POLLING_OK;
         step = PQconnectPoll(connection)) {
        if (step == PGRES_POLLING_FAILED) {
            *error = "cannot connect: " + ConnectionFailure(connection, target.secrets, "").message;
            return nullptr;
        }
        const WaitOutcome outcome = WaitForConnection(
            connection, step == PGRES_POLLING_READING ? POLLIN : POLLOUT, connecting);
        if (outcome != WaitOutcome::Ready) {
            *error = "cannot connect: " + WaitProblem(outcome);
            return nullptr;
        }
    }
    // Non-blocking only once connected, so that sending a statement never blocks and Flush sends
    // what is left within the bound.
    if (PQsetnonblocking(connection, 1) != 0) {
        *error = "cannot connect: " + ConnectionFailure(connection, target.secrets, "").message;
        return nullptr;
    }
    return session;
}

CDatabaseSession::~CDatabaseSession() { PQfinish(m_connection); }

// PQflush returns 1 while output is still queued; each turn waits until the socket can be read or
// written, then tries again.
bool CDatabaseSession::Flush(const DatabaseBound& bound, DatabaseFailure* failure) {
    for (;;) {
        const int flushed = PQflush(m_connection);
        if (flushed == 0) return true;
        if (flushed < 0) {
            *failure = ConnectionFailure(m_connection, m_secrets, "the connection failed");
            return false;
        }
        const WaitOutcome outcome = WaitForConnection(m_connection, POLLIN | POLLOUT, bound);
        if (outcome != WaitOutcome::Ready) {
            *failure = {"", WaitProblem(outcome)};
            return false;
        }
        // The server may answer (an error) before it has read all: take that in.
        if (PQconsumeInput(m_connection) == 0) {
            *failure = ConnectionFailure(m_connection, m_secrets, "the connection failed");
            return false;
        }
    }
}

// Without values the text goes as a simple query and may hold several statements; with them it is
// one parameterised statement, every value as text, a null pointer standing for SQL NULL.
std::optional<DatabaseRows> CDatabaseSession::Run(const std::string& sql,
                                                  const std::vector<const char*>& values,
                                                  const DatabaseBound& bound,
                                                  DatabaseFailure* failure) {
    const int sent = values.empty() ? PQsendQuery(m_connection, sql.c_str())
                                    : PQsendQueryParams(m_connection, sql.c_str(),
                                                        static_cast<int>(values.size()), nullptr,
                                                        values.data(), nullptr, nullptr, 0);
    if (sent == 0) {
        *failure = ConnectionFailure(m_connection, m_secrets, "the connection failed");
        return std::nullopt;
    }
    if (!Flush(bound, failure)) return std::nullopt;
    // Starts as an empty list; at the first failing result it becomes nullopt and stays so, so the
    // failure reported is the first one.
    std::optional<DatabaseRows> rows = DatabaseRows{};
    for (;;) {
        // PQisBusy stays true until a whole result is buffered; each turn waits for input within
        // the bound and reads it.
        while (PQisBusy(m_connection) != 0) {
            const WaitOutcome outcome = WaitForConnection(m_connection, POLLIN, bound);
            if (outcome != WaitOutcome::Ready) {
                *failure = {"", WaitProblem(outcome)};
                return std::nullopt;
            }
            if (PQconsumeInput(m_connection) == 0) {
                *failure = ConnectionFailure(m_connection, m_secrets, "the connection failed");
                return std::nullopt;
            }
        }
        const Result result(PQgetResult(m_connection));
        // A null result means the command is complete; the rows then span every statement of the
        // text, or nothing if any failed.
        if (!result) return rows;
        const ExecStatusType status = PQresultStatus(result.get());
        // Rows of several SELECTs in one text all go to the same list, each with its own number of
        // columns.
        if (status == PGRES_TUPLES_OK && rows) {
            for (int row = 0; row < PQntuples(result.get()); ++row) {
                auto& fields = rows->emplace_back();
                for (int column = 0; column < PQnfields(result.get()); ++column) {
                    fields.push_back(
                        PQgetisnull(result.get(), row, column) != 0
                            ? std::nullopt
                            : std::optional<std::string>(PQgetvalue(result.get(), row, column)));
                }
            }
        } else if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && rows) {
            const char* state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
            const char* primary = PQresultErrorField(result.get(), PG_DIAG_MESSAGE_PRIMARY);
            *failure = {
                state != nullptr ? state : "",
                Scrubbed(primary != nullptr ? primary : PQerrorMessage(m_connection), m_secrets)};
            rows.reset();  // the rest of the results are read all the same
        }
    }
}

// The pointers refer into `values`, which lives until Run returns; an empty `values` picks the
// simple query, so only a statement without parameters may hold several statements.
std::optional<DatabaseRows> CDatabaseSession::Query(const std::string& sql,
                                                    const std::vector<std::string>& values,
                                                    const DatabaseBound& bound,
                                                    DatabaseFailure* failure) {
    std::vector<const char*> pointers;
    pointers.reserve(values.size());
    for (const std::string& value : values) pointers.push_back(value.c_str());
    return Run(sql, pointers, bound, failure);
}

std::optional<std::vector<std::string>> CDatabaseSession::Held(
    const std::vector<std::string>& attemptIds, const DatabaseBound& bound,
    DatabaseFailure* failure) {
    // One parameter, an array in the server's text form: each element quoted, its quotes and
    // backslashes escaped.
    std::string array = "{";
    // Builds an array literal: the ids a"b and c give {"a\"b","c"}, and no ids give {}, which
    // matches no row. The size check tells the first element from the rest.
    for (const std::string& id : attemptIds) {
        array += array.size() == 1 ? "\"" : ",\"";
        // Each id is escaped as Add sent it, so an id that is not UTF-8 still matches its stored
        // form.
        for (const char c : DatabaseText(id)) {
            if (c == '"' || c == '\\') array += '\\';
            array += c;
        }
        array += '"';
    }
    array += "}";
    const std::optional<DatabaseRows> rows =
        Query("SELECT attempt_id FROM orvaneflash_attempts WHERE attempt_id = ANY ($1::text[])",
              {array}, bound, failure);
    if (!rows) return std::nullopt;
    std::vector<std::string> held;
    // An id absent from the result is not held; a NULL attempt_id would come back as the empty
    // string.
    for (const auto& row : *rows) held.push_back(row[0].value_or(""));
    return held;
}

// The settings and the check go as one text, so the timeouts hold from this first statement on;
// the SET statements bring no rows, so row 0 is the check's. SQLSTATE 42P01 (undefined table)
// means there is no schema.
bool CDatabaseSession::CheckSchema(const DatabaseBound& bound, std::string* error) {
    DatabaseFailure failure;
    const std::optional<DatabaseRows> rows =
        Run(std::string(kSessionSettingsSql) + "; " + kDatabaseSchemaCheckSql, {}, bound, &failure);
    if (!rows) {
        *error = failure.sqlState == "42P01" ? std::string(kNoSchemaProblem) : failure.message;
        return false;
    }
    const auto& values = rows->at(0);
    // A station sends the columns of its own version: an older table has no place for them.
    const int version = std::stoi(values[0].value_or("0"));
    if (version == 0) {
        *error = kNoSchemaProblem;
        return false;
    }
    // Only versions from kLeastStationSchemaVersion to kDatabaseSchemaVersion pass; both are 3, so
    // only 3 does.
    if (version > kDatabaseSchemaVersion) {
        *error = "the database has results schema " + std::to_string(version) +
                 ", newer than this program's " + std::to_string(kDatabaseSchemaVersion) +
                 "; use a newer orvaneflash-line";
        return false;
    }
    if (version < kLeastStationSchemaVersion) {
        *error = "the database has results schema " + std::to_string(version) +
                 ", older than this program's " + std::to_string(kDatabaseSchemaVersion) +
                 " (units and recipes); its administrator brings it up with orvaneflash-line "
                 "--setup-database CONN";
        return false;
    }
    // A NULL identifier or name is shown as "?".
    m_identity = "system " + values[1].value_or("?") + " database " + values[2].value_or("?");
    return true;
}

// No rows means success without a round trip; otherwise every value is sent through DatabaseText
// and an absent value as NULL.
AddResult CDatabaseSession::Add(const std::vector<OutboxRow>& rows, const DatabaseBound& bound) {
    if (rows.empty()) return {AddOutcome::Added, {}};
    // Reserved in full, so that no text moves once a value points at it.
    std::vector<std::string> texts;
    // Holds only while no row carries more values than kDatabaseColumns; a larger count could move
    // earlier texts and leave their pointers dangling.
    texts.reserve(rows.size() * kDatabaseColumns.size());
    std::vector<const char*> values;
    for (const OutboxRow& row : rows) {
        for (const auto& value : row.values) {
            if (value) texts.push_back(DatabaseText(*value));
            values.push_back(value ? texts.back().c_str() : nullptr);
        }
    }
    DatabaseFailure failure;
    // The statement's rows are not needed; on failure a 22 or 23 class code gives Refused, and
    // anything else, a lost connection included, gives Failed.
    if (Run(DatabaseInsertSql(rows.size()), values, bound, &failure)) {
        return {AddOutcome::Added, {}};
    }
    return {IsRowRefusal(failure.sqlState) ? AddOutcome::Refused : AddOutcome::Failed, failure};
}
