#pragma once
// What a launch says at its start about the rows the shared database refused earlier: they
// stay in the journal, set aside with the server's reason, until someone looks at them.

#include <string>
#include <vector>

#include "line/database/database_target.h"

// One line for each refused row, and one when the journal cannot say; none when all is well.
std::vector<std::string> SetAsideLines(const std::string& journalPath,
                                       const DatabaseTarget& target);
