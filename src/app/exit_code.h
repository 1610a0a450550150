#pragma once

#include <cstdint>

#include "flash/exit_stage.h"

// The process exit status where the system keeps only 8 bits of it: 0 for 0, otherwise
// stage * 16 + detail, which keeps every stage and detail that the program records apart.
// A code whose stage or detail does not fit in 4 bits gives 255, never a false 0.
int EightBitExitStatus(int32_t exitCode);

// The status a shell sees for a recorded code: the eight-bit status, and for the command
// line's negative codes their low byte (-1000 gives 24).
int ShellExitStatus(int32_t exitCode);
