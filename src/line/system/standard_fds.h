#pragma once
// Calls the system: the process's standard descriptors at start-up.

// A closed standard descriptor would be handed to the next file opened, and a child's
// standard streams with it: each closed one is pointed at /dev/null.
void OccupyClosedStdFds();
