#pragma once
// The port search run beside the event loop: the search probes the ports on a helper thread
// while this thread keeps drawing and shows the notice, which the search shows and hides
// through the queue of calls.

#include <string>

#include "flash/port_discovery.h"

class CProgramSettings;
class ISearchingView;

// Empties port and fills it with the port the device answered on ("COM1" or "COM2"), as the
// search does; returns when the search has ended (or was stopped, which it asks the helper
// thread) and its notice is gone.
void SearchBesideEventLoop(std::string& port, const CProgramSettings& settings,
                           ISearchingView& view, const SearchStopped& stopped);
