#include "line/records/journal_schema.h"

// Times are RFC 3339 in UTC; text that is not known is NULL.
const char* const kJournalSchemaSql = R"sql(
CREATE TABLE attempts (
    attempt_id       TEXT PRIMARY KEY NOT NULL,  -- random UUID, unique across journals
    started_utc      TEXT NOT NULL,
    ended_utc        TEXT NOT NULL,
    station          TEXT NOT NULL,              -- --station, else the host name
    slot             TEXT NOT NULL,              -- the /dev/serial/by-path name, else the device
    port             TEXT NOT NULL,              -- as given on the command line
    usb_vendor       TEXT,                       -- four hexadecimal digits
    usb_product      TEXT,
    usb_serial       TEXT,
    algorithm_file   TEXT,                       -- as sent, with the device's suffix
    algorithm_sha256 TEXT,
    image_file       TEXT,
    image_sha256     TEXT,
    baud_rate        INTEGER NOT NULL,
    block_size       INTEGER NOT NULL,
    base_address     INTEGER NOT NULL,
    attempt          INTEGER NOT NULL,           -- 1 for the first on this port in a launch
    result           TEXT NOT NULL CHECK (result IN ('ok', 'failed', 'stopped')),
    exit_status      INTEGER NOT NULL,           -- the process's; 128 + N when signal N ended it
    code             INTEGER,                    -- the code orvaneflash recorded
    stage            INTEGER,
    detail           INTEGER,
    meaning          TEXT,                       -- the code's line of the exit status table
    why              TEXT,                       -- the line that says why the run ended
    summary          TEXT,                       -- the run's summary line
    bytes            INTEGER,                    -- bytes sent
    seconds          REAL,                       -- the run's duration
    log_path         TEXT,
    events_path      TEXT,
    stderr_path      TEXT
);
CREATE INDEX attempts_by_serial ON attempts (usb_serial);
CREATE INDEX attempts_by_slot ON attempts (slot, started_utc);
CREATE INDEX attempts_by_start ON attempts (started_utc);
)sql";

namespace {

// Which attempts have reached which shared database (--database): an attempt row itself is
// never changed once written.
const char* const kUpgradeFrom1 = R"sql(
CREATE TABLE forwarded (
    attempt_id    TEXT NOT NULL REFERENCES attempts (attempt_id),
    target        TEXT NOT NULL,                 -- the database: host, port and name
    forwarded_utc TEXT NOT NULL,
    PRIMARY KEY (attempt_id, target)
);
)sql";

// The shared database's rows that it refused for what they hold (kept here, never sent
// again), and which server each connection string last led to: a target is known by the
// server's own identity, whatever address reaches it.
const char* const kUpgradeFrom2 = R"sql(
CREATE TABLE refused (
    attempt_id  TEXT NOT NULL REFERENCES attempts (attempt_id),
    target      TEXT NOT NULL,                   -- as in forwarded
    refused_utc TEXT NOT NULL,
    reason      TEXT NOT NULL,                   -- the server's words
    PRIMARY KEY (attempt_id, target)
);
CREATE TABLE database_targets (
    address     TEXT PRIMARY KEY NOT NULL,       -- host, port and database name as given
    target      TEXT NOT NULL,                   -- the server's system identifier and database
    reached_utc TEXT NOT NULL
);
)sql";

// The board's scanned serial and the approved files' name and version.
const char* const kUpgradeFrom3 = R"sql(
ALTER TABLE attempts ADD COLUMN unit_serial TEXT;
ALTER TABLE attempts ADD COLUMN recipe_name TEXT;
ALTER TABLE attempts ADD COLUMN recipe_version TEXT;
CREATE INDEX attempts_by_unit ON attempts (unit_serial, started_utc);
)sql";

}  // namespace

const char* JournalUpgradeSql(int version) {
    switch (version) {
        case 1:
            return kUpgradeFrom1;
        case 2:
            return kUpgradeFrom2;
        case 3:
            return kUpgradeFrom3;
        default:
            return nullptr;
    }
}
