#pragma once
// How an attempt ended, told from what its events said and from its exit status decoded
// with the program's own exit status table.

#include "line/attempts/port_slot.h"
#include "line/attempts/process_end.h"

// The child could not be made to run orvaneflash (its exec failed).
constexpr int kCouldNotRunStatus = 127;

// Completes the attempt once its process has ended: the result, the exit status, the recorded
// code with its stage, detail and meaning, and a why-line where the events gave none. Success
// needs both a run_end that says "ok" and status 0: a missing run_end, or a stream and a
// status that disagree, is a failure saying so.
void CompleteAttempt(AttemptRecord* attempt, const ProcessEnd& end);

// Whether another attempt could end otherwise: never after success or a stop, a port that
// is missing or may not be opened, a file that cannot be opened, or settings no image can be
// sent with.
bool RetryCanHelp(const AttemptRecord& attempt);
