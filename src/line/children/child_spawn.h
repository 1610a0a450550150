#pragma once
// Starts one orvaneflash as the program expects its parent to: the child is forked, its log
// channels are made under its process id and their reading ends opened, and only then does
// it run the program. It leads a process group of its own (a terminal's Ctrl-C reaches the
// launcher alone, which stops each run in order) and dies with the launcher.

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "line/children/fifo_directory.h"

// The descriptor on which the child writes its events: --events=fd:3.
constexpr int kEventsFd = 3;

struct SpawnRequest {
    std::vector<std::string> argv;  // argv[0] is the program's path
    std::vector<std::string> env;   // "NAME=value"
    int stderrFd = -1;              // its standard error until it takes its "cerr" channel
    sigset_t signalMask{};          // the mask it runs with
};

struct SpawnedChild {
    pid_t pid = -1;
    int events = -1;  // the reading ends, non-blocking; -1 where there is none
    int logOut = -1;
    int logErr = -1;
    LogChannels channels;
};

// Returns an error for a person, or "". With an error and a pid the child was forked but
// will not run the program: it ends at once (status 127) and must still be waited for.
std::string SpawnFlashChild(const SpawnRequest& request, const CFifoDirectory& fifos,
                            SpawnedChild* child);
