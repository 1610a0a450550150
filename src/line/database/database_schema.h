#pragma once
// The shared results database's schema: the journal's attempts, one table for every station
// of a line. Its version is the largest in orvaneflash_schema; a column is only ever added
// with a higher version, never renamed or given another meaning. Only the administrator's
// --setup-database makes or changes it; stations read its version and add rows.

#include <array>
#include <cstddef>
#include <string>

constexpr int kDatabaseSchemaVersion = 3;
// Stations send the columns of version 3 (unit and recipe) and read its recipes.
constexpr int kLeastStationSchemaVersion = 3;

// The journal's columns that each row carries to the database, in the order of the values.
constexpr std::array<const char*, 33> kDatabaseColumns = {
    "attempt_id",    "started_utc",    "ended_utc",        "station",
    "slot",          "port",           "usb_vendor",       "usb_product",
    "usb_serial",    "algorithm_file", "algorithm_sha256", "image_file",
    "image_sha256",  "baud_rate",      "block_size",       "base_address",
    "attempt",       "result",         "exit_status",      "code",
    "stage",         "detail",         "meaning",          "why",
    "summary",       "bytes",          "seconds",          "log_path",
    "events_path",   "stderr_path",    "unit_serial",      "recipe_name",
    "recipe_version"};

// What --setup-database runs, as one transaction, to bring a database from `version` (0:
// none) to the next; nullptr past the newest.
const char* DatabaseSetupSql(int version);

// The schema's version, the server's system identifier and the database's name, in one row.
extern const char* const kDatabaseSchemaCheckSql;
// What a station says when the database has no schema.
extern const char* const kNoSchemaProblem;

// Adds `rows` attempts in one statement, $1 onwards row by row in the order of
// kDatabaseColumns; an attempt already there (sent before its mark in the journal was kept)
// is left as it is.
std::string DatabaseInsertSql(size_t rows);
