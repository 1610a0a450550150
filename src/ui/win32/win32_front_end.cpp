#include "ui/win32/win32_front_end.h"

#include <windows.h>
// The common controls need the base declarations first.
#include <commctrl.h>

#include <string>
#include <thread>

#include "app/exit_code.h"
#include "app/flash_utility_app.h"
#include "flash/port_discovery.h"
#include "flash/ui_call_queue.h"
#include "platform/clock.h"
#include "platform/serial_device.h"
#include "platform/stop_signals.h"
#include "platform/win32/stop_hook_win32.h"
#include "ui/flash_update_dlg.h"
#include "ui/port_choice.h"
#include "ui/port_select_dlg.h"
#include "ui/searching_dlg.h"
#include "ui/win32/win32_flash_view.h"
#include "ui/win32/win32_port_select_view.h"
#include "ui/win32/win32_searching_view.h"
#include "ui/win32/win32_stop_target.h"

namespace {

void LoadCommonControls() {
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&classes);
}

// Serves the windows of this thread until done is signalled; sleeps between messages.
void PumpMessagesUntil(HANDLE done, HWND dialog) {
    for (;;) {
        if (MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0) {
            return;
        }
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (dialog != nullptr && IsDialogMessageA(dialog, &message)) continue;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
}

// The search runs on a helper thread while this thread keeps the notice painted.
void SearchForDevice(CFlashUtilityApp& app, std::string& port) {
    CWin32SearchingView view;
    CSearchingDlg notice(view);
    notice.ShowSearching();
    std::string found;
    const HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread search([&] {
        FindDevicePort(found, app.Settings(), CreateSerialDevice, nullptr, SystemClock());
        SetEvent(done);
    });
    PumpMessagesUntil(done, view.Window());
    search.join();
    CloseHandle(done);
    notice.HideSearching();
    port = found;
}

PortChoice SelectPort() {
    CWin32PortSelectView view;
    CPortSelectDlg dialog;
    if (dialog.DoModal(view) == kDialogCancel) return {PortChoice::Outcome::Cancelled, ""};
    return {PortChoice::Outcome::Chosen, dialog.PortName()};
}

void RunMainDialog(CFlashUtilityApp& app, const std::string& port) {
    CUiCallQueue queue;
    CWin32FlashView view;
    CFlashUpdateDlg dialog(port, app, view, queue);
    view.Run(dialog, queue);
    // A run that still goes on is stopped, and served until its worker has returned.
    dialog.ShutDown();
}

}  // namespace

void RunWin32FrontEnd(CFlashUtilityApp& app) {
    LoadCommonControls();
    CStopSignals& signals = app.StopSignals();
    SetStopSignalHook(PostStopToTarget);

    const PortChoiceSteps steps = {
        [&](std::string& port) { SearchForDevice(app, port); },
        [] { return SelectPort(); },
    };
    const PortChoice choice =
        ChoosePort(app.CommandLine().GetPort(), app.AutoSearch(), app.IsInteractive(), steps);
    // A stop before any run ends the program as a cancelled one.
    if (signals.Arrived()) {
        app.SetExitCode(EXIT_CANCELLED, 0);
        return;
    }
    if (choice.outcome != PortChoice::Outcome::Chosen) return;
    RunMainDialog(app, choice.port);
}
