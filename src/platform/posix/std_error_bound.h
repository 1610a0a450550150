#pragma once
// Standard error written as the log is: a reader that takes nothing (a full pipe nobody reads)
// costs the text, never the run or a stop signal's turn.

// Sends the C library's standard error stream through a writer that waits for room at most
// once for a short time; after that, text goes only where there is room at once. What is
// dropped is counted and said in a line of its own once there is room again.
void BoundStdError();
