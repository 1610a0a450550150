/*
 * Starts the Windows front end by loading the common control classes, pointing console stops at
 * whichever dialog is the stop target, and giving the shared front-end flow a set of views built
 * on native dialogs. During a port search, the search runs on a worker thread. Meanwhile this
 * thread pumps messages until a manual-reset event is set, so the notice keeps painting and
 * answering. The main window runs the flash view, and when that view reports a reason it never
 * opened, the app is ended through EndBeforeAnyRun with that reason.
 */
#include "ui/win32/win32_front_end.h"

#include <windows.h>
// The common controls need the base declarations first.
#include <commctrl.h>

#include <memory>
#include <string>
#include <thread>

#include "flash/flash_app.h"
#include "flash/port_discovery.h"
#include "platform/clock.h"
#include "platform/serial_device.h"
#include "platform/win32/stop_hook_win32.h"
#include "ui/flash_update_dlg.h"
#include "ui/front_end.h"
#include "ui/searching_dlg.h"
#include "ui/win32/win32_flash_view.h"
#include "ui/win32/win32_port_select_view.h"
#include "ui/win32/win32_searching_view.h"
#include "ui/win32/win32_stop_target.h"

namespace {

void LoadCommonControls() {
    // Asks for the progress bar class plus the standard controls; the size field must be filled in
    // for the call to accept the structure.
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&classes);
}

// Serves the windows of this thread until done is signalled; sleeps between messages.
void PumpMessagesUntil(HANDLE done, HWND dialog) {
    for (;;) {
        // Returns to the caller once the event is signalled, otherwise drains whatever input woke
        // the thread. When both are ready, the event is reported first, so messages still queued
        // at that moment are left in the queue.
        if (MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0) {
            return;
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // Dialog navigation keys are handled by the notice. A null dialog, as when the notice
            // could not be created, skips this.
            if (dialog != nullptr && IsDialogMessageW(dialog, &message)) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

// The search runs on a helper thread while this thread keeps the notice painted.
void SearchBesideMessagePump(const CProgramSettings& settings, std::string& port) {
    CWin32SearchingView view;
    CSearchingDlg notice(view);
    notice.ShowSearching();
    std::string found;
    // Manual-reset and initially unsignalled, so that once the worker sets it, it stays set for
    // the wait.
    const HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread search([&] {
        // The worker writes only the local found and never touches port, which is assigned on this
        // thread after the join.
        FindDevicePort(found, settings, CreateSerialDevice, nullptr, SystemClock());
        SetEvent(done);
    });
    PumpMessagesUntil(done, view.Window());
    // Joined after the event fires, because the worker may still be returning from SetEvent.
    search.join();
    CloseHandle(done);
    notice.HideSearching();
    port = found;
}

// The flash view is built interactive or not as the app says. Run hands it the dialog and the call
// queue and then checks whether the view gave a reason for not opening.
class CWin32MainWindow : public IMainWindow {
  public:
    CWin32MainWindow(CUiCallQueue& queue, IFlashApp& app)
        : m_queue(queue), m_app(app), m_view(app.IsInteractive()) {}

    IFlashUpdateView& View() override { return m_view; }
    void Run(CFlashUpdateDlg& dialog) override {
        m_view.Run(dialog, m_queue);
        // Nothing ran: that is no success.
        if (!m_view.WhyNotOpened().empty()) EndBeforeAnyRun(m_app, m_view.WhyNotOpened());
    }

  private:
    CUiCallQueue& m_queue;
    IFlashApp& m_app;
    CWin32FlashView m_view;
};

// The dialogs from the program's resources; the selection offers COM1 to COM10.
class CWin32Views : public IFrontEndViews {
  public:
    explicit CWin32Views(IFlashApp& app) : m_app(app) {}

    std::string WhyUnusable() const override { return {}; }
    void SearchForDevice(std::string& port) override {
        SearchBesideMessagePump(m_app.Settings(), port);
    }
    std::string WhyNoPortSelection() const override { return {}; }
    std::unique_ptr<IPortSelectView> PortSelectView(const CPortSelectDlg&) override {
        return std::make_unique<CWin32PortSelectView>();
    }
    std::unique_ptr<IMainWindow> MainWindow(CUiCallQueue& queue) override {
        return std::make_unique<CWin32MainWindow>(queue, m_app);
    }

  private:
    IFlashApp& m_app;
};

}  // namespace

void RunWin32FrontEnd(IFlashApp& app, const std::string& commandLinePort,
                      CStopSignals& stopSignals) {
    LoadCommonControls();
    SetStopSignalHook(PostStopToTarget);
    CWin32Views views(app);
    RunFrontEnd(app, commandLinePort, stopSignals, views);
}
