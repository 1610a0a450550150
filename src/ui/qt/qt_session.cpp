#include "ui/qt/qt_session.h"

#include <QApplication>
#include <QSocketNotifier>

#include "app/exit_code.h"
#include "flash/flash_app.h"
#include "flash/ui_call_queue.h"
#include "platform/serial_ports.h"
#include "platform/stop_signals.h"
#include "ui/flash_update_dlg.h"
#include "ui/port_choice.h"
#include "ui/port_select_dlg.h"
#include "ui/qt/qt_call_pump.h"
#include "ui/qt/qt_flash_window.h"
#include "ui/qt/qt_port_search.h"
#include "ui/qt/qt_port_select_view.h"
#include "ui/qt/qt_searching_view.h"

namespace {

// Every dialog still open is cancelled (the searching notice refuses, its search ends by
// itself), then the main window ends with its menus and boxes.
void CloseEverything(CQtFlashWindow* mainWindow) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog != nullptr && dialog != mainWindow && dialog->isVisible()) dialog->reject();
    }
    if (mainWindow != nullptr) mainWindow->EndNow();
}

PortChoice SelectPort(const IFlashApp& app) {
    CQtPortSelectView view(app.Settings(), ListSerialPorts());
    CPortSelectDlg dialog;
    if (dialog.DoModal(view) == kDialogCancel) return {PortChoice::Outcome::Cancelled, ""};
    return {PortChoice::Outcome::Chosen, dialog.PortName()};
}

}  // namespace

void RunQtSession(IFlashApp& app, const std::string& commandLinePort, CStopSignals& stopSignals) {
    CQtFlashWindow* mainWindow = nullptr;
    QSocketNotifier stopWatch(stopSignals.Fd(), QSocketNotifier::Read);
    QObject::connect(&stopWatch, &QSocketNotifier::activated, [&] {
        if (!stopSignals.Arrived()) return;
        stopWatch.setEnabled(false);
        CloseEverything(mainWindow);
    });

    const PortChoiceSteps steps = {
        [&](std::string& port) {
            CQtSearchingView view;
            SearchBesideEventLoop(port, app.Settings(), view);
        },
        [&] { return SelectPort(app); },
    };
    const PortChoice choice =
        ChoosePort(commandLinePort, app.AutoSearch(), app.IsInteractive(), steps);
    // A stop signal before any run ends the program as a cancelled one.
    if (stopSignals.Arrived()) {
        app.SetExitCode(EXIT_CANCELLED, 0);
        return;
    }
    if (choice.outcome != PortChoice::Outcome::Chosen) return;

    CUiCallQueue queue;
    CQtCallPump pump(queue);
    CQtFlashWindow window(app.IsInteractive());
    CFlashUpdateDlg dialog(choice.port, app, window, queue);
    mainWindow = &window;
    window.Run(dialog);
    mainWindow = nullptr;
    // A run still going is stopped; its calls are served until its worker has returned.
    dialog.ShutDown();
}
