#pragma once
// How a launch ended: its exit status and the lines it ends with.

#include <string>
#include <vector>

#include "line/attempts/port_slot.h"
#include "line/launch/line_exit_status.h"
#include "line/launch/line_options.h"
#include "line/records/summary_files.h"

// A station ends only when stopped: that is its work done, unless a run had to be stopped.
// A list of ports is done when every one was flashed.
LineExitStatus LaunchOutcome(const std::vector<PortSlot>& slots, bool station, bool stopped);
// The counts, where the summary is, and the command for what is left.
std::string EndingText(const std::vector<PortSlot>& slots, const LaunchFacts& facts, bool station);
// What a station says when it starts watching.
std::string WatchingText(const LineOptions& options);
