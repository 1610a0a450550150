#include "line/database/database_schema.h"

namespace {

// Times are UTC; text that is not known is NULL; received_utc is when the row arrived.
const char* const kVersion1 = R"sql(
CREATE TABLE orvaneflash_schema (version integer NOT NULL,
                                 applied_utc timestamptz NOT NULL DEFAULT now());
CREATE TABLE orvaneflash_attempts (
    attempt_id       text PRIMARY KEY,
    started_utc      timestamptz NOT NULL,
    ended_utc        timestamptz NOT NULL,
    station          text NOT NULL,
    slot             text NOT NULL,
    port             text NOT NULL,
    usb_vendor       text,
    usb_product      text,
    usb_serial       text,
    algorithm_file   text,
    algorithm_sha256 text,
    image_file       text,
    image_sha256     text,
    baud_rate        integer NOT NULL,
    block_size       integer NOT NULL,
    base_address     bigint NOT NULL,
    attempt          integer NOT NULL,
    result           text NOT NULL CHECK (result IN ('ok', 'failed', 'stopped')),
    exit_status      integer NOT NULL,
    code             integer,
    stage            integer,
    detail           integer,
    meaning          text,
    why              text,
    summary          text,
    bytes            bigint,
    seconds          double precision,
    log_path         text,
    events_path      text,
    stderr_path      text,
    received_utc     timestamptz NOT NULL DEFAULT clock_timestamp()
);
CREATE INDEX orvaneflash_attempts_by_serial ON orvaneflash_attempts (usb_serial);
CREATE INDEX orvaneflash_attempts_by_station ON orvaneflash_attempts (station, started_utc);
CREATE INDEX orvaneflash_attempts_by_start ON orvaneflash_attempts (started_utc);
INSERT INTO orvaneflash_schema (version) VALUES (1);
)sql";

// The three roles' rights, the server's rule that a station (logged in as a member of
// orvaneflash_station under its station's name) writes and reads only its own rows, and the
// indexes of the documented queries.
const char* const kVersion2 = R"sql(
REVOKE ALL ON orvaneflash_schema, orvaneflash_attempts FROM PUBLIC;
GRANT SELECT ON orvaneflash_schema TO orvaneflash_station, orvaneflash_reporting;
GRANT SELECT, INSERT ON orvaneflash_attempts TO orvaneflash_station;
GRANT SELECT ON orvaneflash_attempts TO orvaneflash_reporting;
ALTER TABLE orvaneflash_attempts ENABLE ROW LEVEL SECURITY;
CREATE POLICY orvaneflash_station_adds_its_own ON orvaneflash_attempts
    FOR INSERT TO orvaneflash_station WITH CHECK (station = session_user);
CREATE POLICY orvaneflash_station_reads_its_own ON orvaneflash_attempts
    FOR SELECT TO orvaneflash_station USING (station = session_user);
CREATE POLICY orvaneflash_reporting_reads_all ON orvaneflash_attempts
    FOR SELECT TO orvaneflash_reporting USING (true);
CREATE INDEX orvaneflash_attempts_by_day ON orvaneflash_attempts
    (started_utc, station) INCLUDE (result, attempt);
CREATE INDEX orvaneflash_attempts_last ON orvaneflash_attempts
    (station, slot, started_utc DESC) INCLUDE (result);
CREATE INDEX orvaneflash_attempts_by_arrival ON orvaneflash_attempts (station, received_utc);
INSERT INTO orvaneflash_schema (version) VALUES (2);
)sql";

}  // namespace

const char* DatabaseSetupSql(int version) {
    switch (version) {
        case 0:
            return kVersion1;
        case 1:
            return kVersion2;
        default:
            return nullptr;
    }
}

const char* const kDatabaseSchemaCheckSql =
    "SELECT (SELECT max(version) FROM orvaneflash_schema), "
    "(SELECT system_identifier FROM pg_control_system()), current_database()";

const char* const kNoSchemaProblem =
    "the database has no results schema yet; its administrator sets it up once with "
    "orvaneflash-line --setup-database CONN";

std::string DatabaseInsertSql(size_t rows) {
    std::string sql = "INSERT INTO orvaneflash_attempts (";
    for (size_t i = 0; i < kDatabaseColumns.size(); ++i) {
        sql += (i == 0 ? "" : ", ") + std::string(kDatabaseColumns[i]);
    }
    sql += ") VALUES ";
    size_t parameter = 1;
    for (size_t row = 0; row < rows; ++row) {
        sql += row == 0 ? "(" : ", (";
        for (size_t i = 0; i < kDatabaseColumns.size(); ++i) {
            sql += (i == 0 ? "$" : ", $") + std::to_string(parameter++);
        }
        sql += ")";
    }
    return sql + " ON CONFLICT (attempt_id) DO NOTHING";
}
