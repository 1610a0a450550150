#pragma once
// What standard output shows while the line runs: a live table on a terminal, plain lines
// in a pipe or file, or the merged event stream with --json.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "line/attempts/event_effects.h"
#include "line/attempts/port_slot.h"
#include "line/views/output_queue.h"

class ILineView {
  public:
    virtual ~ILineView() = default;
    // The notifications below are hooks: a view takes those it shows and ignores the rest.
    // Something shown about slot `index` changed; stateChanged when its state did.
    virtual void SlotChanged(size_t /*index*/, bool /*stateChanged*/) {}
    // An event from the child of slot `index`, its attempt `attempt`.
    virtual void EventArrived(size_t /*index*/, int /*attempt*/, const Event& /*event*/) {}
    // After each turn of the launcher's loop. Returns the milliseconds after which it wants
    // to be called again though nothing happens (the table's clock), or -1.
    virtual int Refresh(double now) = 0;
    // What holds the whole line (the journal cannot take rows: no new run starts), told when
    // it changes; "" once nothing does.
    virtual void LineHeld(const std::string& /*why*/) {}
    // A line for a person beside the slots ("notes.txt: a regular file, ... left alone"); on
    // standard error unless the view shows it among its own.
    virtual void Notice(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }
    // The terminal changed its size.
    virtual void Resized() {}
    // The scans waiting for a board changed: each as it is to be shown ("next board: SN-1").
    virtual void ScansWaiting(const std::vector<std::string>& /*shown*/) {}
    // The last picture, once every run has ended.
    virtual void Finish(double /*now*/) {}
};

enum class ViewKind { Table, Plain, Json };

// station: a station's view, which also shows how many devices passed and failed.
std::unique_ptr<ILineView> MakeTableView(COutputQueue& out, const std::vector<PortSlot>& slots,
                                         bool station);
std::unique_ptr<ILineView> MakePlainView(COutputQueue& out, const std::vector<PortSlot>& slots,
                                         bool station);
std::unique_ptr<ILineView> MakeJsonView(COutputQueue& out, const std::vector<PortSlot>& slots);

// The table when fd is a terminal, plain lines otherwise; json when asked for.
ViewKind ChooseView(int fd, bool json);
std::unique_ptr<ILineView> MakeView(ViewKind kind, COutputQueue& out,
                                    const std::vector<PortSlot>& slots, bool station);
