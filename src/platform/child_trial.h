#pragma once
// A trial that may end the process it runs in (a toolkit that aborts when it finds no
// display), run in a child process so that only the child ends.

#include <functional>

// Called by a trial that has got through: the child ends there and then, so nothing the
// trial built is taken down.
using TrialSucceeded = std::function<void()>;

// True when trial, run in a child process, called succeeded within timeoutMs. The child's
// standard error is silenced and it leaves no core file; one that has not answered by then
// is killed.
bool SucceedsInChildProcess(const std::function<void(const TrialSucceeded& succeeded)>& trial,
                            int timeoutMs);
