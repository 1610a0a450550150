#pragma once
// --export: the journal's rows on standard output, nothing flashed.

#include "line/launch/line_options.h"

// The launcher's exit status.
int ExportCommand(const LineOptions& options);
