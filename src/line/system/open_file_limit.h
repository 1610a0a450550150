#pragma once
// Each running child holds six descriptors of the launcher (three streams, three files); a
// line of many ports needs more than the usual soft limit of 1024 allows.

#include <string>

// Raises the soft limit on open files towards the hard one so that `jobs` children fit.
// Returns a warning for a person when they will not, else "".
std::string EnsureOpenFileRoom(int jobs);
