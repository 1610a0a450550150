#pragma once
// The shared database's state among the lines a view shows: a view of the launch with, as
// notices beside the slots, each change that matters: the database reached at the start,
// trouble (why, and how many rows wait), reached again, a row it refused, what the comparison
// with the server found. Nothing of the server's own notices.

#include <memory>
#include <string>

#include "line/database/database_forwarder.h"
#include "line/views/line_view.h"

// refusedTold: the rows set aside earlier, which the launch named at its start.
std::unique_ptr<ILineView> WithDatabaseState(std::unique_ptr<ILineView> view,
                                             const CDatabaseForwarder& forwarder,
                                             const std::string& shown, size_t refusedTold);
