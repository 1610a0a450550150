#pragma once
// The course every front end follows, written once: the port is chosen (the search, then the
// selection), a stop signal before any run ends the program as a cancelled one, then the main
// dialog runs in the front end's main window and is shut down. A front end gives only its views.

#include <memory>
#include <string>

#include "ui/port_select_dlg.h"

class CFlashUpdateDlg;
class CStopSignals;
class CUiCallQueue;
class IFlashApp;
class IFlashUpdateView;

// The main dialog's window in one front end.
class IMainWindow {
  public:
    virtual ~IMainWindow() = default;
    virtual IFlashUpdateView& View() = 0;
    // Initialises the dialog and serves it, and the queue's calls, until it ends.
    virtual void Run(CFlashUpdateDlg& dialog) = 0;
};

class IFrontEndViews {
  public:
    virtual ~IFrontEndViews() = default;
    // Why this front end cannot serve the program's runs at all; empty when it can.
    virtual std::string WhyUnusable() const = 0;
    // The search with its notice shown: empties port and fills it with the port found.
    virtual void SearchForDevice(std::string& port) = 0;
    // Why no port selection can be shown here; empty when one can.
    virtual std::string WhyNoPortSelection() const = 0;
    // The selection's view of dialog, which holds the devices found to offer; asked for only
    // when WhyNoPortSelection is empty.
    virtual std::unique_ptr<IPortSelectView> PortSelectView(const CPortSelectDlg& dialog) = 0;
    // The main window; it lives until the dialog has shut down, and queue outlives it.
    virtual std::unique_ptr<IMainWindow> MainWindow(CUiCallQueue& queue) = 0;
};

// Returns when the main dialog has closed and its run's worker has returned, or sooner when
// no port was chosen or the front end cannot serve.
void RunFrontEnd(IFlashApp& app, const std::string& commandLinePort, CStopSignals& stopSignals,
                 IFrontEndViews& views);

// Ends the program before any run: one line on standard error, the program's name and why,
// and the exit code of a run that had nothing to ask a person on.
void EndBeforeAnyRun(IFlashApp& app, const std::string& why);
