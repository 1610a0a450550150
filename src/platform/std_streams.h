#pragma once

// Attaches the standard streams for the log, once, early in start-up.
//
// First choice: the three channels a parent created for this process, "<pid>cout",
// "<pid>cin" and "<pid>cerr", opened onto standard output, input and error in that order,
// stopping at the first that fails. Returns true when all three are attached.
// When one fails:
// - mayUseConsole false: the channels opened so far stay attached; when standard output is
//   not among them, it is discarded. Returns false.
// - mayUseConsole true: none of the parent's channels is used; the streams go to the
//   person's console instead. Returns true, or false when there is no console.
// A log write that fails (a reader that went away) never ends the process.
bool RedirectStdStreams(bool mayUseConsole);
