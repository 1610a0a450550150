#pragma once
// What Windows adds to CStopSignals: no descriptor to wait on, so the front end is called
// instead when a stop arrives.

#include <functional>

// Called on the thread that delivers the stop, once per stop; the front end posts itself
// a message. Cleared when the CStopSignals object goes.
void SetStopSignalHook(std::function<void()> hook);

// A stop that does not come from the console: the session ending (the window receives it).
void RaiseStopSignal();
