#pragma once
// The administrator's one step for a line's shared database: --setup-database CONN, run as
// the role that owns the database, makes the results schema (or brings an older one up to
// this program's), with the rights of the station and reporting roles. Stations never run
// DDL; they only add rows.

#include <string>

#include "line/database/database_target.h"

// Brings the schema up to date in one transaction; says what it did, or why not.
bool SetUpDatabase(const DatabaseTarget& target, std::string* said);
