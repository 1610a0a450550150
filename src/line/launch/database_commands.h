#pragma once
// The shared database's commands for its administrator, which flash nothing.

#include "line/launch/line_options.h"

// --setup-database CONN: makes the results schema, or brings it up to this program's.
int SetupDatabaseCommand(const LineOptions& options);
