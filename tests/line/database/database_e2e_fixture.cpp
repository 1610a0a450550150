/*
 * Gives the database tests their shared helpers. A query reads the attempts table with its two
 * times written as the journal writes them. A comparison matches journal rows to database rows by
 * attempt id. SetUp, after LineE2E's own setup, creates the results schema with the owner's
 * connection before any test starts the launcher.
 */
#include "database_e2e_fixture.h"

#include <algorithm>

std::string DatabaseRowsSql(const std::string& where) {
    // to_char on the time taken at UTC gives milliseconds and a trailing Z, the text the journal
    // holds for the same moment.
    return "SELECT *, to_char(started_utc AT TIME ZONE 'UTC', "
           "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"') AS started_text, to_char(ended_utc AT TIME "
           "ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"') AS ended_text FROM "
           "orvaneflash_attempts WHERE " +
           where + " ORDER BY received_utc";
}

std::string Count(const CPostgresServer& server) {
    return server.Value("SELECT count(*) FROM orvaneflash_attempts");
}

void ExpectSameRows(const std::vector<JournalRecord>& journal,
                    const std::vector<DatabaseRecord>& database) {
    ASSERT_EQ(database.size(), journal.size());
    for (const JournalRecord& row : journal) {
        const auto found = std::find_if(database.begin(), database.end(), [&](const auto& d) {
            return d.at("attempt_id") == row.at("attempt_id");
        });
        ASSERT_NE(found, database.end()) << row.at("attempt_id");
        for (const auto& [column, value] : row) {
            // A time column is compared with its text twin: dropping the four characters of "_utc"
            // turns started_utc into started, then started_text.
            if (column == "started_utc" || column == "ended_utc") {
                EXPECT_EQ(found->at(column.substr(0, column.size() - 4) + "_text"), value);
            } else if (column == "seconds" && !value.empty()) {
                EXPECT_DOUBLE_EQ(std::stod(found->at(column)), std::stod(value));
            } else {
                EXPECT_EQ(found->at(column), value) << column;
            }
        }
    }
}

void DatabaseE2E::SetUp() {
    LineE2E::SetUp();
    ASSERT_EQ(m_server.Error(), "");
    // As the administrator does once, before any station.
    const ChildResult setup =
        RunChild(Launcher({"--setup-database", m_server.OwnerConnection()}), kArriveMs);
    ASSERT_EQ(setup.status, 0) << setup.out << setup.err;
    ASSERT_NE(setup.out.find("results schema 3 set up in"), std::string::npos) << setup.out;
}
