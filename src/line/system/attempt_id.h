#pragma once
// A unique id for each attempt, so that rows copied between journals never collide.

#include <string>

// A random (version 4) UUID in its usual text form.
std::string NewAttemptId();
