#pragma once
// The results journal's schema. Its version is the database's PRAGMA user_version; a column
// or table is only ever added with a higher version, never renamed or given another meaning.
// A new journal is made as version 1 and brought up by the same steps as an older one, so
// both end with the same tables.

constexpr int kJournalSchemaVersion = 4;

// Version 1: the attempts table and its indexes.
extern const char* const kJournalSchemaSql;

// The step from `version` (1 up to kJournalSchemaVersion - 1) to the next.
const char* JournalUpgradeSql(int version);
