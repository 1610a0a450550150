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
    // No row waits for the journal and the journal is still there: an attempt may start.
    virtual bool TakesRows() { return true; }
    // Writes the rows that wait when a try is due; the milliseconds to the next, or -1.
    virtual int Retry(double /*now*/) { return -1; }
    // The journal failed too long, or went: a fixed list of ports stops waiting for it.
    virtual bool GivenUp(double /*now*/) { return false; }
};
