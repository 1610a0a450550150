#pragma once
// How a child process ended, decoded from its wait status by the process loop.

struct ProcessEnd {
    bool signalled = false;  // a signal ended it
    int value = 0;           // its exit status, or the signal's number
};
