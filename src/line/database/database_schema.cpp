#include "line/database/database_schema.h"

// Times are UTC; text that is not known is NULL; received_utc is when the row arrived.
const char* const kDatabaseSchemaStatements[4] = {
    R"sql(CREATE TABLE orvaneflash_attempts (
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
))sql",
    "CREATE INDEX orvaneflash_attempts_by_serial ON orvaneflash_attempts (usb_serial)",
    "CREATE INDEX orvaneflash_attempts_by_station ON orvaneflash_attempts (station, started_utc)",
    "CREATE INDEX orvaneflash_attempts_by_start ON orvaneflash_attempts (started_utc)"};

const char* const kDatabaseInsertSql =
    "INSERT INTO orvaneflash_attempts (attempt_id, started_utc, ended_utc, station, slot, port, "
    "usb_vendor, usb_product, usb_serial, algorithm_file, algorithm_sha256, image_file, "
    "image_sha256, baud_rate, block_size, base_address, attempt, result, exit_status, code, "
    "stage, detail, meaning, why, summary, bytes, seconds, log_path, events_path, stderr_path) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, "
    "$19, $20, $21, $22, $23, $24, $25, $26, $27, $28, $29, $30) "
    "ON CONFLICT (attempt_id) DO NOTHING";
