#pragma once
// Where the runner's policy keeps its attempts: each attempt's files, and a journal row once
// it ended.

#include <string>

#include "line/attempts/port_slot.h"
#include "line/children/child_set.h"

class IAttemptRecords {
  public:
    virtual ~IAttemptRecords() = default;
    // Names and creates the files of the slot's attempt `count` (from 1, over all its
    // devices), for its child's streams. Returns an error for a person, or "".
    virtual std::string Open(const PortSlot& slot, int count, AttemptFiles* files,
                             ChildOutputs* outputs) = 0;
    // The hashes of the files an ended attempt sent.
    virtual void TakeHashes(AttemptRecord* attempt) = 0;
    // The attempt's journal row. Returns what went wrong, or "".
    virtual std::string Record(const PortSlot& slot, const AttemptRecord& attempt) = 0;
};
