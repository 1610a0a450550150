/*
 * Sets up the results schema over one session without the station's schema check: BEGIN, an
 * advisory transaction lock, a test for orvaneflash_schema, its highest version, each step from
 * DatabaseSetupSql up to kDatabaseSchemaVersion, then COMMIT, all as one transaction. `said`
 * receives what was done or why not.
 */
#include "line/database/database_setup.h"

#include "line/database/database_schema.h"
#include "line/database/database_session.h"

namespace {

// Two administrators (or a repeated command) take turns.
constexpr const char* kSetupLockSql = "SELECT pg_advisory_xact_lock(7411853200419)";
// Connecting included, setup must end within 60 s; a stop descriptor of -1 means nothing stops it
// early.
constexpr auto kSetupBound = std::chrono::seconds(60);

}  // namespace

bool SetUpDatabase(const DatabaseTarget& target, std::string* said) {
    const DatabaseBound bound{-1, std::chrono::steady_clock::now() + kSetupBound};
    std::unique_ptr<CDatabaseSession> session = CDatabaseSession::Open(target, bound, said);
    if (!session) return false;
    DatabaseFailure failure;
    auto run = [&](const std::string& sql) {
        std::optional<DatabaseRows> rows = session->Query(sql, {}, bound, &failure);
        if (!rows) *said = failure.message;
        return rows;
    };
    std::optional<DatabaseRows> rows =
        run(std::string("BEGIN; ") + kSetupLockSql +
            "; SELECT to_regclass('orvaneflash_schema') IS NOT NULL");
    if (!rows) return false;
    int before = 0;
    // The last row is the to_regclass test's, after the lock's own row; "t" is the server's text
    // for true.
    if (rows->back()[0] == "t") {
        rows = run("SELECT max(version) FROM orvaneflash_schema");
        if (!rows) return false;
        before = std::stoi(rows->back()[0].value_or("0"));
    }
    if (before > kDatabaseSchemaVersion) {
        *said = "the database has results schema " + std::to_string(before) +
                ", newer than this program's " + std::to_string(kDatabaseSchemaVersion);
        run("ROLLBACK");
        return false;
    }
    // Runs each step from the found version up: from 1 it runs the steps for 1 and 2 and ends at
    // 3; a step that fails rolls back every step before it.
    for (int version = before; version < kDatabaseSchemaVersion; ++version) {
        if (!run(DatabaseSetupSql(version))) {
            // Kept because a failed ROLLBACK would overwrite `said`.
            const std::string why = *said;
            run("ROLLBACK");
            *said = "results schema " + std::to_string(version + 1) + ": " + why;
            return false;
        }
    }
    // A failed COMMIT leaves its message in `said`.
    if (!run("COMMIT")) return false;
    *said = before == kDatabaseSchemaVersion
                ? "results schema " + std::to_string(before) + " was already in place in " +
                      target.shown
                : "results schema " + std::to_string(kDatabaseSchemaVersion) + " set up in " +
                      target.shown + (before > 0 ? " (from " + std::to_string(before) + ")" : "");
    return true;
}
