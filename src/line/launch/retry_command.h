#pragma once
// The command line, printed at the end, that flashes again only the ports that were not
// flashed, with the options that shape a run and the same journal.

#include <string>
#include <vector>

#include "line/attempts/port_slot.h"
#include "line/launch/line_options.h"

// "" when every port was flashed.
std::string RetryCommand(const std::vector<PortSlot>& slots, const LineOptions& options,
                         const std::string& journalPath);
// text as one word for a POSIX shell.
std::string ShellQuoted(const std::string& text);
