/*
 * Holds the PostgreSQL setup of the results tables as one script per version, the query that
 * checks a server, and the builder of the batched insert. Each script ends by inserting its own
 * version number into the schema table, which is what the check's max(version) reads.
 * DatabaseSetupSql returns one step at a time, from a given version to the next. The insert's
 * column list and placeholders follow kDatabaseColumns, the same order in which the outbox reads a
 * row's values.
 */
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
CREATE INDEX orvaneflash_attempts_by_arrival ON orvaneflash_attempts (station, received_utc);
INSERT INTO orvaneflash_schema (version) VALUES (2);
)sql";

// Each attempt's unit and recipe; the recipes, which an engineer (a member of
// orvaneflash_engineer) publishes and retires, and which stations and reporting read. A
// published version never changes: its files are only ever added with it, the server checks
// their names and hashes, and only its retirement can be set, once.
const char* const kVersion3 = R"sql(
ALTER TABLE orvaneflash_attempts ADD COLUMN unit_serial text, ADD COLUMN recipe_name text,
    ADD COLUMN recipe_version text;
CREATE INDEX orvaneflash_attempts_by_unit ON orvaneflash_attempts (unit_serial, started_utc);
CREATE TABLE orvaneflash_recipes (
    name          text NOT NULL CHECK (name ~ '^[A-Za-z0-9][A-Za-z0-9._-]{0,99}$'
                                       AND position('..' in name) = 0),
    version       integer NOT NULL CHECK (version >= 1),
    note          text NOT NULL DEFAULT '',
    published_by  text NOT NULL DEFAULT session_user,
    published_utc timestamptz NOT NULL DEFAULT now(),
    retired_utc   timestamptz,
    PRIMARY KEY (name, version)
);
CREATE TABLE orvaneflash_recipe_files (
    name      text NOT NULL,
    version   integer NOT NULL,
    file_name text NOT NULL CHECK (file_name !~ '[/\\[:cntrl:]]' AND position('..' in file_name) = 0
                                   AND length(file_name) BETWEEN 1 AND 255),
    sha256    text NOT NULL,
    size      bigint NOT NULL CHECK (size BETWEEN 0 AND 16777216),
    bytes     bytea NOT NULL,
    PRIMARY KEY (name, version, file_name),
    FOREIGN KEY (name, version) REFERENCES orvaneflash_recipes (name, version),
    CHECK (octet_length(bytes) = size AND sha256 = encode(sha256(bytes), 'hex'))
);
REVOKE ALL ON orvaneflash_recipes, orvaneflash_recipe_files FROM PUBLIC;
GRANT SELECT ON orvaneflash_recipes, orvaneflash_recipe_files
    TO orvaneflash_station, orvaneflash_reporting, orvaneflash_engineer;
GRANT INSERT (name, version, note) ON orvaneflash_recipes TO orvaneflash_engineer;
GRANT UPDATE (retired_utc) ON orvaneflash_recipes TO orvaneflash_engineer;
GRANT INSERT ON orvaneflash_recipe_files TO orvaneflash_engineer;
GRANT SELECT ON orvaneflash_schema TO orvaneflash_engineer;
CREATE FUNCTION orvaneflash_recipe_retired_once() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF OLD.retired_utc IS NOT NULL OR NEW.name <> OLD.name OR NEW.version <> OLD.version
       OR NEW.note <> OLD.note OR NEW.published_by <> OLD.published_by
       OR NEW.published_utc <> OLD.published_utc THEN
        RAISE EXCEPTION 'a published recipe version never changes; it can be retired once';
    END IF;
    RETURN NEW;
END $$;
CREATE TRIGGER orvaneflash_recipes_never_change BEFORE UPDATE ON orvaneflash_recipes
    FOR EACH ROW EXECUTE FUNCTION orvaneflash_recipe_retired_once();
-- now() is the transaction's start: files go in only with the version they belong to.
CREATE FUNCTION orvaneflash_recipe_files_with_their_version() RETURNS trigger
    LANGUAGE plpgsql AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM orvaneflash_recipes WHERE name = NEW.name
                   AND version = NEW.version AND published_utc = now()) THEN
        RAISE EXCEPTION 'a published recipe version never changes: publish a new one';
    END IF;
    RETURN NEW;
END $$;
CREATE TRIGGER orvaneflash_recipe_files_only_when_published
    BEFORE INSERT ON orvaneflash_recipe_files
    FOR EACH ROW EXECUTE FUNCTION orvaneflash_recipe_files_with_their_version();
INSERT INTO orvaneflash_schema (version) VALUES (3);
)sql";

}  // namespace

// The argument is the version the database has now, and the result is the script that raises it by
// one. For example, a database at version 1 gets kVersion2, which ends by recording version 2.
const char* DatabaseSetupSql(int version) {
    switch (version) {
        // Version 0 gets the script that creates the schema and attempts tables themselves.
        case 0:
            return kVersion1;
        case 1:
            return kVersion2;
        case 2:
            return kVersion3;
        // Version 3, any later one and any negative one have no script; nullptr means there is
        // nothing to apply.
        default:
            return nullptr;
    }
}

// Gives one row with three values: the highest version applied, PostgreSQL's system_identifier of
// the cluster (the same whichever address reaches it), and the name of the connected database.
const char* const kDatabaseSchemaCheckSql =
    "SELECT (SELECT max(version) FROM orvaneflash_schema), "
    "(SELECT system_identifier FROM pg_control_system()), current_database()";

// The text carries no connection details; CONN stands for whatever connection string the
// administrator gives.
const char* const kNoSchemaProblem =
    "the database has no results schema yet; its administrator sets it up once with "
    "orvaneflash-line --setup-database CONN";

// For example, rows = 2 with N columns gives "VALUES ($1, …, $N), ($N+1, …, $2N)". Parameters run
// across the rows, so values are bound row by row, each row in kDatabaseColumns order.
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
            // `parameter` is not reset per row, which keeps every placeholder number unique in the
            // statement.
            sql += (i == 0 ? "$" : ", $") + std::to_string(parameter++);
        }
        sql += ")";
    }
    // A row whose attempt_id the server already holds is skipped without an error. Resending a
    // batch, or rows Unmark released, therefore adds nothing twice.
    return sql + " ON CONFLICT (attempt_id) DO NOTHING";
}
