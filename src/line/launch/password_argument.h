#pragma once
// A password in --database's connection string on the command line: every local user can
// read a process's arguments. The launcher says so once, and overwrites its copy in its own
// arguments, so that the process list no longer shows it, neither for the launcher nor for
// the helper processes it forks afterwards.

#include "line/database/database_target.h"

// True when the arguments held a password (and it was overwritten and told about).
bool HideDatabasePassword(int argc, char** argv, const DatabaseTarget& target);
