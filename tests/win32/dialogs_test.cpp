// The native dialogs as a person meets them: real windows from the program's resources,
// driven from a second thread with window messages (needs a display: the Windows test
// script runs the tests under a virtual one).
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <thread>

#include "fake_flash_app.h"
#include "flash/ui_call_queue.h"
#include "ui/dialog_result.h"
#include "ui/dialog_templates.h"
#include "ui/flash_update_dlg.h"
#include "ui/port_select_dlg.h"
#include "ui/searching_dlg.h"
#include "ui/win32/resource_ids.h"
#include "ui/win32/win32_flash_view.h"
#include "ui/win32/win32_port_select_view.h"
#include "ui/win32/win32_searching_view.h"

namespace {

// The top-level window with this caption once it shows (its initialisation done), waited
// for up to a few seconds.
HWND WaitForWindow(const char* caption) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const HWND window = FindWindowA(nullptr, caption);
        if (window != nullptr && IsWindowVisible(window)) return window;
        Sleep(50);
    }
    return nullptr;
}

std::string ControlText(HWND dialog, int id) {
    char text[256] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

void Click(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// Runs the person's part on another thread while this one runs the modal dialog.
class Person {
  public:
    explicit Person(std::function<void()> actions) : m_thread(std::move(actions)) {}
    ~Person() { m_thread.join(); }

  private:
    std::thread m_thread;
};

constexpr const char* kPortCaption = "Identify PC to Tarnwick Serial Port";

struct PortCase {
    std::vector<int> clicks;  // buttons clicked, in order
    int close;                // IDC_OK or IDC_CANCEL
    int result;
    const char* port;
};

TEST(Win32Dialogs, PortSelectionReturnsTheLastClickedPort) {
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
                PostMessageA(window, WM_COMMAND, c.close, 0);
            });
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
    EXPECT_EQ(GetWindowLongA(window, GWL_STYLE) & WS_SYSMENU, 0);
    char caption[64] = {};
    GetWindowTextA(window, caption, sizeof caption);
    EXPECT_STREQ(caption, "Searching for Tarnwick");
    notice.HideSearching();
    EXPECT_FALSE(IsWindow(window));
}

class StillController : public IFlashController {
  public:
    int stops = 0;
    bool IsOpen() const override { return true; }
    const OpenFailure& LastOpenFailure() const override { return m_failure; }
    IFlashWindow* SetNotifyWindow(IFlashWindow*) override { return nullptr; }
    bool Start() override { return true; }
    bool Stop() override {
        ++stops;
        return true;
    }
    bool IsRunning() const override { return false; }
    void SetRunEndHook(std::function<void()>) override {}

  private:
    OpenFailure m_failure;
};

TEST(Win32Dialogs, MainDialogShowsPortVersionAboutItemAndClosesOnCancel) {
    FakeFlashApp app;
    app.interactive = true;
    CUiCallQueue queue;
    CWin32FlashView view;
    StillController* controller = nullptr;
    CFlashUpdateDlg dialog("COM3", app, view, queue,
                           [&](const std::string&, IFlashApp&, IProgressWindow*) {
                               auto made = std::make_unique<StillController>();
                               controller = made.get();
                               return std::unique_ptr<IFlashController>(std::move(made));
                           });
    std::string button, version, status, aboutItem;
    bool buttonEnabled = false;
    int result = 0;
    {
        Person person([&] {
            const HWND window = WaitForWindow("Tarnwick Flash Update Utility-COM3");
            if (window == nullptr) return;
            button = ControlText(window, IDC_START_STOP);
            version = ControlText(window, IDC_VERSION);
            status = ControlText(window, IDC_STATUS);
            buttonEnabled = IsWindowEnabled(GetDlgItem(window, IDC_START_STOP)) != FALSE;
            char item[64] = {};
            GetMenuStringA(GetSystemMenu(window, FALSE), IDM_ABOUTBOX, item, sizeof item,
                           MF_BYCOMMAND);
            aboutItem = item;
            PostMessageA(window, WM_COMMAND, IDC_CANCEL, 0);
        });
        result = view.Run(dialog, queue);
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(button, "Stop");
    EXPECT_TRUE(buttonEnabled);
    EXPECT_EQ(version, "1.1.0.3");
    EXPECT_EQ(status, "Idle");
    EXPECT_EQ(aboutItem, "&About OrvaneFlash...");
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->stops, 1);
}

}  // namespace
