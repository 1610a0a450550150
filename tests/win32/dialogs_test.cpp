// The native dialogs as a person meets them: real windows from the program's resources,
// driven from a second thread with window messages (needs a display: the Windows test
// script runs the tests under a virtual one).
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "fake_flash_app.h"
#include "flash/ui_call_queue.h"
#include "platform/stop_signals.h"
#include "temp_dir.h"
#include "ui/dialog_result.h"
#include "ui/dialog_templates.h"
#include "ui/flash_update_dlg.h"
#include "ui/port_select_dlg.h"
#include "ui/searching_dlg.h"
#include "ui/win32/resource_ids.h"
#include "ui/win32/win32_flash_view.h"
#include "ui/win32/win32_port_select_view.h"
#include "ui/win32/win32_searching_view.h"
#include "ui/win32/win32_stop_target.h"

namespace {

// The top-level window with this caption once it shows (its initialisation done), waited
// for up to a few seconds.
HWND WaitForWindow(const char* caption) {
    // 100 tries 50 ms apart is about five seconds. The visibility check skips a window that
    // already exists but has not been shown yet.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const HWND window = FindWindowA(nullptr, caption);
        if (window != nullptr && IsWindowVisible(window)) return window;
        Sleep(50);
    }
    return nullptr;
}

std::string ControlText(HWND dialog, int id) {
    char text[256] = {};
    // The buffer is zeroed, so a missing control gives "" and text beyond 255 characters is cut.
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// SendMessage to a window of another thread waits until that thread has handled it, so clicks take
// effect in order before the close is posted.
void Click(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// Runs the person's part on another thread while this one runs the modal dialog.
class Person {
  public:
    // The thread starts at construction and the destructor joins it, so leaving the scope waits
    // for the actions to end.
    explicit Person(std::function<void()> actions) : m_thread(std::move(actions)) {}
    ~Person() { m_thread.join(); }

  private:
    std::thread m_thread;
};

constexpr const char* kPortCaption = "Identify PC to Tarnwick Serial Port";

struct PortCase {
    std::vector<int> clicks;  // buttons clicked, in order
    int close;                // IDC_OK or IDC_CANCEL
    // The value DoModal is expected to return; port is the expected PortName, or nullptr to skip
    // that check.
    int result;
    const char* port;
};

TEST(Win32Dialogs, PortSelectionReturnsTheLastClickedPort) {
    // No click keeps the first port and OK gives COM1; IDC_FIRST_PORT + 9 gives COM10; Cancel
    // returns kDialogCancel and the port is not checked.
    const std::vector<PortCase> cases = {
        {{}, IDC_OK, kDialogOk, "COM1"},
        {{IDC_FIRST_PORT + 9}, IDC_OK, kDialogOk, "COM10"},
        {{IDC_FIRST_PORT + 2, IDC_FIRST_PORT + 6}, IDC_CANCEL, kDialogCancel, nullptr},
    };
    for (const PortCase& c : cases) {
        CPortSelectDlg dialog;
        CWin32PortSelectView view;
        bool checkedFirst = false;
        int result = 0;
        {
            Person person([&] {
                const HWND window = WaitForWindow(kPortCaption);
                if (window == nullptr) return;
                checkedFirst = IsDlgButtonChecked(window, IDC_FIRST_PORT) == BST_CHECKED;
                for (const int id : c.clicks) Click(window, id);
                // Posted rather than sent, so the person thread does not wait while the dialog
                // ends.
                PostMessageA(window, WM_COMMAND, c.close, 0);
            });
            // The modal loop runs on this thread and also serves the person thread's sent clicks.
            result = dialog.DoModal(view);
        }
        EXPECT_TRUE(checkedFirst);
        EXPECT_EQ(result, c.result);
        if (c.port != nullptr) {
            EXPECT_EQ(dialog.PortName(), c.port);
        }
    }
}

TEST(Win32Dialogs, SearchingNoticeShowsWithoutACloseBoxUntilHidden) {
    CWin32SearchingView view;
    CSearchingDlg notice(view);
    notice.ShowSearching();
    const HWND window = view.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindowVisible(window));
    // Without WS_SYSMENU the caption has no close box.
    EXPECT_EQ(GetWindowLongA(window, GWL_STYLE) & WS_SYSMENU, 0);
    char caption[64] = {};
    GetWindowTextA(window, caption, sizeof caption);
    EXPECT_STREQ(caption, "Searching for Tarnwick");
    notice.HideSearching();
    // Hiding destroys the window, not only hides it.
    EXPECT_FALSE(IsWindow(window));
}

// Stands in for the flash controller: its run "goes" from Start until the test ends it, and
// the test speaks as its worker through the window it was given.
class StillController : public IFlashController {
  public:
    int stops = 0;
    // Set through SetNotifyWindow; tests call its notices as the worker would.
    IFlashWindow* worker = nullptr;  // the dialog's worker side, set by the first Start
    bool IsOpen() const override { return true; }
    const OpenFailure& LastOpenFailure() const override { return m_failure; }
    IFlashWindow* SetNotifyWindow(IFlashWindow* window) override {
        worker = window;
        return nullptr;
    }
    bool Start() override { return true; }
    bool Stop() override {
        // Counting Stop calls lets tests tell whether closing stopped the run.
        ++stops;
        return true;
    }
    bool IsRunning() const override { return false; }
    void SetRunEndHook(std::function<void()>) override {}

  private:
    OpenFailure m_failure;
};

constexpr const char* kMainCaption = "Tarnwick Flash Update Utility-COM3";
constexpr int kBoxTextId = 0xFFFF;  // the text of a message box

struct BoxSearch {
    const char* caption;
    HWND owner;
    HWND found;
};

// EnumThreadWindows callback; returning FALSE ends the enumeration at the first match.
BOOL CALLBACK FindBoxOnThread(HWND window, LPARAM lParam) {
    auto* search = reinterpret_cast<BoxSearch*>(lParam);
    char caption[128] = {};
    GetWindowTextA(window, caption, sizeof caption);
    // A match must be visible, hold the box text control and the exact caption, and, when an owner
    // is given, be owned by it, which tells the dialog's own question apart from other boxes with
    // the same caption.
    if (IsWindowVisible(window) && GetDlgItem(window, kBoxTextId) != nullptr &&
        std::string(caption) == search->caption &&
        (search->owner == nullptr || GetWindow(window, GW_OWNER) == search->owner)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// A message box with this caption open on the given thread, waited for up to a few seconds.
HWND WaitForBox(DWORD thread, const char* caption, HWND owner = nullptr) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        BoxSearch search{caption, owner, nullptr};
        // Only top-level windows of the given thread are searched, so boxes opened by the dialog's
        // thread are found from any thread.
        EnumThreadWindows(thread, FindBoxOnThread, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr) return search.found;
        Sleep(50);
    }
    return nullptr;
}

std::string BoxText(HWND box) {
    std::string text = ControlText(box, kBoxTextId);
    // Removing '\r' lets tests compare lines split by '\n' alone.
    std::erase(text, '\r');
    return text;
}

// The main dialog over a StillController, run on this thread while the person acts.
struct MainDialog {
    explicit MainDialog(bool interactive) : view(interactive) {
        app.interactive = interactive;
        dialog = std::make_unique<CFlashUpdateDlg>(
            "COM3", app, view, queue, [this](const std::string&, IFlashApp&, IProgressWindow*) {
                auto made = std::make_unique<StillController>();
                controller = made.get();
                return std::unique_ptr<IFlashController>(std::move(made));
            });
    }
    // The person acts once the dialog shows.
    int Run(const std::function<void(HWND)>& person) {
        // Run waits for the main window first; RunAs lets the person act before it shows, for
        // boxes raised earlier.
        return RunAs([&] {
            const HWND window = WaitForWindow(kMainCaption);
            if (window != nullptr) person(window);
        });
    }
    // The person acts from the start.
    int RunAs(const std::function<void()>& person) {
        int result = 0;
        {
            // Person joins when this scope ends, so the result is returned only after the person's
            // actions have finished.
            const Person acting(person);
            result = view.Run(*dialog, queue);
        }
        return result;
    }

    // Taken on the thread that later runs view.Run, which is the thread whose boxes WaitForBox
    // searches.
    const DWORD uiThread = GetCurrentThreadId();
    FakeFlashApp app;
    CUiCallQueue queue;
    CWin32FlashView view;
    StillController* controller = nullptr;
    std::unique_ptr<CFlashUpdateDlg> dialog;
};

// A folder with the files a run asks for, so that the checks before it find nothing.
class FolderWithFiles {
  public:
    // m_dir is declared first, so it exists before m_here is built from its path and is destroyed
    // after m_here.
    FolderWithFiles() : m_here(m_dir.Path()) {
        m_dir.Write("flash509.bin", std::string(128, 'a'));
        m_dir.Write("source509.bin", std::string(128, 'b'));
    }

  private:
    TempDir m_dir;
    ScopedCurrentDir m_here;
};

TEST(Win32Dialogs, MainDialogShowsPortVersionAboutItemAndClosesOnCancelWhenNoRunGoes) {
    const FolderWithFiles folder;
    MainDialog main(true);
    std::string button, version, status, aboutItem;
    bool buttonEnabled = false;
    const int result = main.Run([&](HWND window) {
        button = ControlText(window, IDC_START_STOP);
        version = ControlText(window, IDC_VERSION);
        status = ControlText(window, IDC_STATUS);
        buttonEnabled = IsWindowEnabled(GetDlgItem(window, IDC_START_STOP)) != FALSE;
        char item[64] = {};
        GetMenuStringA(GetSystemMenu(window, FALSE), IDM_ABOUTBOX, item, sizeof item, MF_BYCOMMAND);
        aboutItem = item;
        // Ending the run first lets Cancel close the dialog without the question a running run
        // would raise.
        main.controller->worker->OnFlashEnded();
        PostMessageA(window, WM_COMMAND, IDC_CANCEL, 0);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(button, "Stop");
    EXPECT_TRUE(buttonEnabled);
    EXPECT_EQ(version, "1.1.0.3");
    EXPECT_EQ(status, "Idle");
    EXPECT_EQ(aboutItem, "&About OrvaneFlash...");
    ASSERT_NE(main.controller, nullptr);
    EXPECT_EQ(main.controller->stops, 1);
}

TEST(Win32Dialogs, TheChecksBeforeARunComeInOneBoxThenTheDialogOpensInTheScreensMiddle) {
    // An empty current folder makes both checks fail, so both reports must share one box.
    const TempDir empty;
    const ScopedCurrentDir here(empty.Path());
    MainDialog main(true);
    std::string checks;
    RECT window{}, work{};
    const int result = main.RunAs([&] {
        // Asked before the device is woken, so the dialog is not on the screen yet.
        const HWND box = WaitForBox(main.uiThread, "Tarnwick Flash Update Utility");
        if (box == nullptr) return;
        checks = BoxText(box);
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        const HWND dialog = WaitForWindow(kMainCaption);
        if (dialog == nullptr) return;
        GetWindowRect(dialog, &window);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoA(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor);
        work = monitor.rcWork;
        main.controller->worker->OnFlashEnded();
        PostMessageA(dialog, WM_COMMAND, IDC_CANCEL, 0);
    });
    EXPECT_EQ(result, 0);
    EXPECT_NE(checks.find("No algorithm file"), std::string::npos) << checks;
    EXPECT_NE(checks.find("\n\nNo image file"), std::string::npos) << checks;
    // Sums of opposite edges compare centres without needing sizes: a window spanning 100..500 in
    // a work area 0..600 sums to 600 each, so centred.
    EXPECT_NEAR(window.left + window.right, work.left + work.right, 2);
    EXPECT_NEAR(window.top + window.bottom, work.top + work.bottom, 2);
}

TEST(Win32Dialogs, EscapeOrTheCloseBoxDuringARunAsksFirstWithTheFocusOnNo) {
    const FolderWithFiles folder;
    // Escape arrives as IDC_CANCEL and the close box as WM_CLOSE; both must raise the same
    // question.
    for (const UINT message : {WM_COMMAND, WM_CLOSE}) {
        MainDialog main(true);
        std::string question;
        bool focusOnNo = false;
        bool noIsDefault = false;
        int stopsAfterNo = -1;
        bool openAfterNo = false;
        const auto ask = [&](HWND window) {
            PostMessageA(window, message, message == WM_COMMAND ? IDC_CANCEL : 0, 0);
            // Passing the dialog as owner counts only the box it opened.
            return WaitForBox(main.uiThread, kMainCaption, window);
        };
        const int result = main.Run([&](HWND window) {
            HWND box = ask(window);
            if (box == nullptr) return;
            question = BoxText(box);
            GUITHREADINFO focus{};
            focus.cbSize = sizeof focus;
            GetGUIThreadInfo(main.uiThread, &focus);
            focusOnNo = focus.hwndFocus == GetDlgItem(box, IDNO);
            noIsDefault =
                (GetWindowLongA(GetDlgItem(box, IDNO), GWL_STYLE) & BS_DEFPUSHBUTTON) != 0;
            // Sent, so this returns once the box has handled No.
            SendMessageA(box, WM_COMMAND, IDNO, 0);
            // Served once the question has returned: a dialog that ended is gone by then.
            DWORD_PTR ignored = 0;
            SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
            openAfterNo = IsWindow(window) != FALSE;
            // No must leave the run alone, so zero stops are expected here.
            stopsAfterNo = main.controller->stops;
            box = ask(window);
            // Yes is posted because the dialog ends while handling it.
            if (box != nullptr) PostMessageA(box, WM_COMMAND, IDYES, 0);
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(question, "Stop the run and quit?");
        EXPECT_TRUE(focusOnNo);
        EXPECT_TRUE(noIsDefault);
        EXPECT_TRUE(openAfterNo);
        EXPECT_EQ(stopsAfterNo, 0);
        EXPECT_EQ(main.controller->stops, 1) << "Yes stops the run and quits";
    }
}

TEST(Win32Dialogs, TheReasonAndTheHintShowOnLinesBelowTheTemplatesControls) {
    const FolderWithFiles folder;
    MainDialog main(false);
    // Created before the run so that a stop request raised during it is recorded for Arrived.
    CStopSignals stops;
    std::string outcome, hint, gone;
    RECT client{}, bottomLine{}, button{};
    const int result = main.Run([&](HWND window) {
        main.controller->worker->OnFlashOutcome("Run failed: the device did not answer.");
        // The control byte in this hint is expected to show as '?', as checked below.
        main.controller->worker->OnFlashHint("Check the cable\x06 and the device's power.");
        // Notices are posted; a call that is awaited comes after them.
        main.controller->worker->GetCaption();
        outcome = ControlText(window, CWin32FlashView::kOutcomeLine);
        hint = ControlText(window, CWin32FlashView::kBottomLine);
        GetClientRect(window, &client);
        GetWindowRect(GetDlgItem(window, CWin32FlashView::kBottomLine), &bottomLine);
        // Converts screen coordinates into the dialog's client coordinates so they compare with
        // the client rectangle.
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&bottomLine), 2);
        GetWindowRect(GetDlgItem(window, IDC_START_STOP), &button);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&button), 2);
        main.controller->worker->OnFlashHint("");
        main.controller->worker->GetCaption();
        gone = ControlText(window, CWin32FlashView::kBottomLine);
        // Unattended, a close request is a stop, as a parent's taskkill sends it.
        PostMessageA(window, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(stops.Arrived());
    EXPECT_EQ(outcome, "Run failed: the device did not answer.");
    EXPECT_EQ(hint, "Check the cable? and the device's power.");
    EXPECT_EQ(gone, "");
    // The hint line must lie below the Start/Stop button and still inside the client area.
    EXPECT_GT(bottomLine.top, button.bottom);
    EXPECT_LE(bottomLine.bottom, client.bottom);
}

TEST(Win32Dialogs, ADevicesBoxShowsItsControlBytesAndAStopClosesIt) {
    const FolderWithFiles folder;
    MainDialog main(true);
    std::string text;
    bool boxClosed = false;
    const int result = main.Run([&](HWND window) {
        // The worker waits for the box to be answered, as a real one does.
        std::thread worker([&] {
            main.controller->worker->ShowMessageBox("Ready\x06\r\nsecond line", "Device",
                                                    MessageKind::Information);
        });
        const HWND box = WaitForBox(main.uiThread, "Device", window);
        if (box != nullptr) text = BoxText(box);
        // The stop must close the box and release the worker; otherwise join would wait for good.
        PostStopToTarget();
        worker.join();
        // Checking box first keeps a box that never appeared from counting as closed.
        boxClosed = box != nullptr && !IsWindow(box);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(text, "Ready?\nsecond line");
    EXPECT_TRUE(boxClosed);
}

}  // namespace
