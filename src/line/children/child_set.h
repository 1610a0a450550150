#pragma once
// The children as the runner's policy sees them: one started for a slot, stopped gently or
// hard. What a child says and how it ended come back through IChildEvents.

#include <cstddef>
#include <string>

#include "line/attempts/process_end.h"
#include "line/system/unique_fd.h"

// The attempt's files that a child's streams are copied to.
struct ChildOutputs {
    CUniqueFd log;
    CUniqueFd events;
    CUniqueFd errors;
};

struct ChildStarted {
    int pid = -1;  // -1: no child was made
    // An error for a person. With a pid the child will not run the program: it ends at once,
    // and that ending still comes through ChildEnded.
    std::string error;
};

enum class StopForce {
    Gently,  // the run ends in order, closing its port
    Hard,    // at once
};

class IChildSet {
  public:
    virtual ~IChildSet() = default;
    virtual ChildStarted Start(size_t slot, const std::string& port, ChildOutputs outputs) = 0;
    virtual void Stop(size_t slot, StopForce force) = 0;
};

class IChildEvents {
  public:
    virtual ~IChildEvents() = default;
    // One whole line of the child's event stream.
    virtual void EventLine(size_t slot, const std::string& line) = 0;
    // The child has ended, after its last event line.
    virtual void ChildEnded(size_t slot, const ProcessEnd& end) = 0;
};
