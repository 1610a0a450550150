#pragma once
// A launch that flashes: the ports named or a watched station, from the checks before any
// device is woken to the summary written after the last run.

#include "line/launch/line_options.h"

// The launcher's exit status. argc and argv go to the station window, where there is one.
int FlashLaunch(const LineOptions& options, int& argc, char** argv);
