#pragma once
// The shared database's commands for its administrator, which flash nothing.

#include "line/launch/line_options.h"

// --setup-database CONN: makes the results schema, or brings it up to this program's.
int SetupDatabaseCommand(const LineOptions& options);
// --check-database: compares every attempt the journal marked as sent with the database,
// sends again what it lacks (and what waits), and says what it found.
int CheckDatabaseCommand(const LineOptions& options);
