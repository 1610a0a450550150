#pragma once
// Where a launch shows itself: standard output's view, or the station window where the
// build has one. The launch sees only this; which ones exist is the build's choice.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "line/attempts/port_slot.h"
#include "line/system/signal_watch.h"
#include "line/views/line_view.h"
#include "line/views/output_queue.h"

class IFrontEnd {
  public:
    virtual ~IFrontEnd() = default;
    virtual std::unique_ptr<ILineView> MakeView(const std::vector<PortSlot>& slots,
                                                const std::string& station, bool watch) = 0;
    // Runs `runs` (which returns whether it was stopped) and returns what it returned.
    virtual bool Run(const std::function<bool()>& runs) = 0;
    // Where scans typed into the front end arrive as lines; -1 when it takes none.
    virtual int ScanFd() const { return -1; }
};

// Standard output's view of `kind`, drawn on `output`.
std::unique_ptr<IFrontEnd> MakeOutputFrontEnd(ViewKind kind, COutputQueue& output);
// Why this build cannot show the front end asked for (the station window when `window`),
// or empty when it can.
std::string FrontEndProblem(bool window);
// The station window when `window`, standard output's view otherwise. Create it after the
// signal watch (a window's toolkit threads leave the stop signals to it).
std::unique_ptr<IFrontEnd> MakeFrontEnd(bool window, int& argc, char** argv, CSignalWatch& signals,
                                        ViewKind kind, COutputQueue& output);
