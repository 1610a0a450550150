#pragma once
// The shared results database's schema: the journal's attempts, one table for every station
// of a line. Its version is the largest in orvaneflash_schema; a column is only ever added
// with a higher version, never renamed or given another meaning.

#include <array>

constexpr int kDatabaseSchemaVersion = 1;

// The journal's columns that each row carries to the database, in the order of the values.
constexpr std::array<const char*, 30> kDatabaseColumns = {
    "attempt_id",   "started_utc",    "ended_utc",        "station",
    "slot",         "port",           "usb_vendor",       "usb_product",
    "usb_serial",   "algorithm_file", "algorithm_sha256", "image_file",
    "image_sha256", "baud_rate",      "block_size",       "base_address",
    "attempt",      "result",         "exit_status",      "code",
    "stage",        "detail",         "meaning",          "why",
    "summary",      "bytes",          "seconds",          "log_path",
    "events_path",  "stderr_path"};

// The statements that make version 1 in a database that has none, one statement each.
extern const char* const kDatabaseSchemaStatements[4];
// Adds one attempt, $1 to $30 in the order of kDatabaseColumns; an attempt already there
// (sent before its mark in the journal was kept) is left as it is.
extern const char* const kDatabaseInsertSql;
