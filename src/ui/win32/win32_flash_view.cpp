#include "ui/win32/win32_flash_view.h"

#include <commctrl.h>

#include <vector>

#include "ui/about_dlg.h"
#include "ui/dialog_templates.h"
#include "ui/win32/resource_ids.h"
#include "ui/win32/win32_about_view.h"
#include "ui/win32/win32_message_box.h"
#include "ui/win32/win32_stop_target.h"

namespace {

// Posted by the worker's side of the queue: run what it has queued.
constexpr UINT kRunCallsMessage = WM_APP + 1;
constexpr size_t kStringBufferSize = 256;

std::string LoadResourceString(UINT id) {
    char text[kStringBufferSize] = {};
    const int length = LoadStringA(GetModuleHandleA(nullptr), id, text, sizeof text);
    return std::string(text, length > 0 ? static_cast<size_t>(length) : 0);
}

}  // namespace

CWin32FlashView::CWin32FlashView()
    : m_icon(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME))) {}

int CWin32FlashView::Run(CFlashUpdateDlg& dialog, CUiCallQueue& queue) {
    m_dialog = &dialog;
    m_queue = &queue;
    const INT_PTR result =
        DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_FLASH_UPDATE), nullptr,
                        DialogProc, reinterpret_cast<LPARAM>(this));
    m_window = nullptr;
    return static_cast<int>(result);
}

INT_PTR CALLBACK CWin32FlashView::DialogProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(window, DWLP_USER, lParam);
        reinterpret_cast<CWin32FlashView*>(lParam)->m_window = window;
    }
    auto* view = reinterpret_cast<CWin32FlashView*>(GetWindowLongPtrA(window, DWLP_USER));
    return view != nullptr ? view->Handle(message, wParam, lParam) : FALSE;
}

INT_PTR CWin32FlashView::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            OnInitDialog();
            return TRUE;  // the focus goes where the dialog manager puts it
        case kRunCallsMessage:
            m_queue->RunPending();
            return TRUE;
        case kStopMessage:
            ::EndDialog(m_window, 0);
            return TRUE;
        case WM_COMMAND:
            OnCommand(LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) != IDM_ABOUTBOX) return FALSE;
            m_dialog->OnAbout();
            return TRUE;
        case WM_PAINT:
            if (!IsIconic(m_window)) return FALSE;
            PaintIcon();
            return TRUE;
        case WM_QUERYDRAGICON:
            return reinterpret_cast<INT_PTR>(m_icon);
        case WM_ENDSESSION:
            // The system may end the process once this returns: stop the run and close
            // the port now, as a stop from the console would.
            if (wParam != 0) {
                m_dialog->ShutDown();
                ::EndDialog(m_window, 0);
            }
            return TRUE;
        case WM_DESTROY:
            // The wake hook stays: a worker may still be sending, and a message posted to a
            // window that is gone is simply dropped (the shut-down serves it instead).
            SetStopTarget(nullptr);
            return FALSE;
        default:
            (void)lParam;
            return FALSE;
    }
}

void CWin32FlashView::OnInitDialog() {
    AddAboutItem();
    SendMessageA(m_window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
    SendMessageA(m_window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon));
    const HWND window = m_window;
    m_queue->SetWakeHook([window] { PostMessageA(window, kRunCallsMessage, 0, 0); });
    SetStopTarget(m_window);
    m_dialog->OnInitDialog();
}

void CWin32FlashView::AddAboutItem() {
    const HMENU systemMenu = GetSystemMenu(m_window, FALSE);
    if (systemMenu == nullptr) return;
    const std::string text = LoadResourceString(IDS_ABOUTBOX);
    if (text.empty()) return;
    AppendMenuA(systemMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(systemMenu, MF_STRING, IDM_ABOUTBOX, text.c_str());
}

void CWin32FlashView::PaintIcon() {
    PAINTSTRUCT paint;
    const HDC context = BeginPaint(m_window, &paint);
    SendMessageA(m_window, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(context), 0);
    const int iconWidth = GetSystemMetrics(SM_CXICON);
    const int iconHeight = GetSystemMetrics(SM_CYICON);
    RECT client;
    GetClientRect(m_window, &client);
    const int x = (client.right - client.left - iconWidth + 1) / 2;
    const int y = (client.bottom - client.top - iconHeight + 1) / 2;
    DrawIcon(context, x, y, m_icon);
    EndPaint(m_window, &paint);
}

void CWin32FlashView::OnCommand(int id, int code) {
    if (id == IDC_START_STOP && code == BN_CLICKED) {
        m_dialog->OnStartStop();
    } else if (id == IDC_OK) {
        m_dialog->OnOK();
    } else if (id == IDC_CANCEL) {
        m_dialog->OnCancel();
    }
}

void CWin32FlashView::ShowTexts(const std::string& status, const std::string& command,
                                const std::string& file, const std::string& version) {
    SetDlgItemTextA(m_window, IDC_STATUS, status.c_str());
    SetDlgItemTextA(m_window, IDC_COMMAND, command.c_str());
    SetDlgItemTextA(m_window, IDC_FILE, file.c_str());
    SetDlgItemTextA(m_window, IDC_VERSION, version.c_str());
}

void CWin32FlashView::SetProgress(int percent) {
    SendDlgItemMessageA(m_window, IDC_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
}

void CWin32FlashView::SetButtonText(const std::string& text) {
    SetDlgItemTextA(m_window, IDC_START_STOP, text.c_str());
}

void CWin32FlashView::DisableButton() { EnableWindow(GetDlgItem(m_window, IDC_START_STOP), FALSE); }

void CWin32FlashView::SetCaption(const std::string& caption) {
    SetWindowTextA(m_window, caption.c_str());
}

std::string CWin32FlashView::GetCaption() {
    const int length = GetWindowTextLengthA(m_window);
    std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
    const int got = GetWindowTextA(m_window, text.data(), length + 1);
    return std::string(text.data(), got > 0 ? static_cast<size_t>(got) : 0);
}

void CWin32FlashView::ShowMessageBox(const std::string& text, const std::string& caption,
                                     MessageKind kind) {
    ShowWin32MessageBox(m_window, text, caption, kind);
}

void CWin32FlashView::ReportProblem(const std::string& text) { ReportWin32Problem(text); }

void CWin32FlashView::ShowOutcome(const std::string& line) { ReportWin32Problem(line); }

void CWin32FlashView::ShowAbout() {
    CWin32AboutView about(m_window);
    CAboutDlg().DoModal(about);
}

void CWin32FlashView::EndDialog(int result) { ::EndDialog(m_window, result); }
