#pragma once
// The results journal's schema. Its version is the database's PRAGMA user_version; a column
// is only ever added with a higher version, never renamed or given another meaning.

constexpr int kJournalSchemaVersion = 1;

// Creates the table and its indexes in an empty database.
extern const char* const kJournalSchemaSql;
