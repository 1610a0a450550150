/*
 * Takes every front end through one program start. The port is settled with the views' search and
 * selection, and the main dialog then runs unless the front end cannot serve, a stop signal
 * arrived, or the selection was cancelled or unavailable. The queue, window and dialog live only
 * inside RunMainDialog, where ShutDown waits for the worker before they are destroyed.
 */
#include "ui/front_end.h"

#include <cstdio>

#include "flash/exit_stage.h"
#include "flash/flash_app.h"
#include "flash/ui_call_queue.h"
#include "platform/serial_ports.h"
#include "platform/stop_signals.h"
#include "ui/flash_update_dlg.h"
#include "ui/port_choice.h"

namespace {

// The stop check comes first, so a stop always reads as cancelled; the selection dialog is built
// only when the views can show it. A person who confirms without moving gets "COM1".
PortChoice SelectPort(IFrontEndViews& views, CStopSignals& stopSignals) {
    // A stop during the search: the selection is not offered at all.
    if (stopSignals.Arrived()) return {PortChoice::Outcome::Cancelled, ""};
    if (!views.WhyNoPortSelection().empty()) return {PortChoice::Outcome::Unavailable, ""};
    CPortSelectDlg dialog(ListSerialPorts());
    const std::unique_ptr<IPortSelectView> view = views.PortSelectView(dialog);
    if (dialog.DoModal(*view) == kDialogCancel) return {PortChoice::Outcome::Cancelled, ""};
    return {PortChoice::Outcome::Chosen, dialog.PortName()};
}

void RunMainDialog(IFlashApp& app, const std::string& port, IFrontEndViews& views) {
    // The queue is declared first so that it is destroyed last, outliving the window and the
    // dialog that hold it.
    CUiCallQueue queue;
    const std::unique_ptr<IMainWindow> window = views.MainWindow(queue);
    CFlashUpdateDlg dialog(port, app, window->View(), queue);
    window->Run(dialog);
    // A run still going is stopped; its calls are served until its worker has returned.
    dialog.ShutDown();
}

}  // namespace

void RunFrontEnd(IFlashApp& app, const std::string& commandLinePort, CStopSignals& stopSignals,
                 IFrontEndViews& views) {
    const std::string unusable = views.WhyUnusable();
    if (!unusable.empty()) return EndBeforeAnyRun(app, unusable);

    const PortChoiceSteps steps = {
        [&](std::string& port) { views.SearchForDevice(port); },
        [&] { return SelectPort(views, stopSignals); },
    };
    const PortChoice choice =
        ChoosePort(commandLinePort, app.AutoSearch(), app.IsInteractive(), steps);
    // A stop signal before any run ends the program as a cancelled one.
    if (stopSignals.Arrived()) {
        app.SetExitCode(EXIT_CANCELLED, 0);
        return;
    }
    if (choice.outcome == PortChoice::Outcome::Unavailable) {
        return EndBeforeAnyRun(app, views.WhyNoPortSelection());
    }
    // A cancelled selection sets no exit code here.
    if (choice.outcome == PortChoice::Outcome::Cancelled) return;
    RunMainDialog(app, choice.port, views);
}

void EndBeforeAnyRun(IFlashApp& app, const std::string& why) {
    std::fputs((app.Settings().AppName() + ": " + why + "\n").c_str(), stderr);
    // The flush writes the line out before the program goes on to end.
    std::fflush(stderr);
    app.SetExitCode(EXIT_NO_TERMINAL, 0);
}
