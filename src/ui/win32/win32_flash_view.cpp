#include "ui/win32/win32_flash_view.h"

#include <commctrl.h>

#include <vector>

#include "flash/run_reasons.h"
#include "platform/system_error_text.h"
#include "platform/win32/stop_hook_win32.h"
#include "platform/win32/wide_text.h"
#include "ui/about_dlg.h"
#include "ui/dialog_templates.h"
#include "ui/shown_text.h"
#include "ui/win32/resource_ids.h"
#include "ui/win32/win32_about_view.h"
#include "ui/win32/win32_message_box.h"
#include "ui/win32/win32_placement.h"
#include "ui/win32/win32_stop_target.h"

namespace {

// Posted by the worker's side of the queue: run what it has queued.
constexpr UINT kRunCallsMessage = WM_APP + 1;
constexpr size_t kStringBufferSize = 256;

// The added lines, in dialog units, where the Qt window has them: below the button, as wide
// as the template's texts. All wrap: the progress takes two lines with its time left, a failed
// run's summary up to four, a silent device's hint or why the port did not open up to five.
struct AddedLine {
    int id;
    int top;
    int lines;
};
constexpr int kAddedLeft = 7;
constexpr int kAddedWidth = 188;
constexpr int kLineHeight = 8;
constexpr AddedLine kAddedLines[] = {
    {CWin32FlashView::kRunProgressLine, 82, 2},
    {CWin32FlashView::kOutcomeLine, 100, 4},
    {CWin32FlashView::kBottomLine, 134, 5},
};
constexpr int kAddedBottom = 176;

std::string LoadResourceString(UINT id) {
    wchar_t text[kStringBufferSize] = {};
    const int length = LoadStringW(GetModuleHandleW(nullptr), id, text, kStringBufferSize);
    return Utf8Text(std::wstring_view(text, length > 0 ? static_cast<size_t>(length) : 0));
}

void WriteToStandardError(const std::string& text) {
    if (!text.empty()) ReportWin32Problem(text);
}

BOOL CALLBACK CloseOwnedBox(HWND box, LPARAM lParam) {
    const auto* view = reinterpret_cast<const std::pair<HWND, bool>*>(lParam);
    if (GetWindow(box, GW_OWNER) != view->first || !IsWindowVisible(box)) return TRUE;
    // A question has no Cancel button: No answers it.
    PostMessageW(box, WM_COMMAND, view->second ? IDNO : IDCANCEL, 0);
    return TRUE;
}

}  // namespace

CWin32FlashView::CWin32FlashView(bool interactive)
    : m_interactive(interactive),
      m_icon(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME))) {}

int CWin32FlashView::Run(CFlashUpdateDlg& dialog, CUiCallQueue& queue) {
    m_dialog = &dialog;
    m_queue = &queue;
    m_ended = false;
    m_whyNotOpened.clear();
    const INT_PTR result =
        DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_FLASH_UPDATE), nullptr,
                        DialogProc, reinterpret_cast<LPARAM>(this));
    // -1 is also the result of a dialog that ended before any run; only one that never got
    // its first message was not created.
    if (result == -1 && m_window == nullptr) {
        const DWORD error = GetLastError();
        std::string why = error != 0 ? SystemErrorText(static_cast<int>(error)) : "";
        while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
        m_whyNotOpened = "the dialog could not be created: " +
                         (why.empty() ? std::string("the system gave no reason") : why);
    }
    m_window = nullptr;
    m_ended = true;
    return static_cast<int>(result);
}

INT_PTR CALLBACK CWin32FlashView::DialogProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        reinterpret_cast<CWin32FlashView*>(lParam)->m_window = window;
    }
    auto* view = reinterpret_cast<CWin32FlashView*>(GetWindowLongPtrW(window, DWLP_USER));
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
            EndNow(0);
            return TRUE;
        case WM_CLOSE:
            if (m_interactive) {
                CancelAsked();
            } else {
                OnCloseRequest();
            }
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
                EndNow(0);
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
    AddLines();
    CentreWindow(m_window, nullptr);
    SendMessageW(m_window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
    SendMessageW(m_window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon));
    const HWND window = m_window;
    m_queue->SetWakeHook([window] { PostMessageW(window, kRunCallsMessage, 0, 0); });
    SetStopTarget(m_window);
    m_dialog->OnInitDialog();
}

void CWin32FlashView::AddAboutItem() {
    const HMENU systemMenu = GetSystemMenu(m_window, FALSE);
    if (systemMenu == nullptr) return;
    const std::string text = LoadResourceString(IDS_ABOUTBOX);
    if (text.empty()) return;
    AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(systemMenu, MF_STRING, IDM_ABOUTBOX, WideText(text).c_str());
}

void CWin32FlashView::AddLines() {
    const auto font = SendMessageW(m_window, WM_GETFONT, 0, 0);
    for (const AddedLine& line : kAddedLines) {
        RECT place = {kAddedLeft, line.top, kAddedLeft + kAddedWidth,
                      line.top + kLineHeight * line.lines};
        MapDialogRect(m_window, &place);
        const HWND control = CreateWindowExW(
            0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, place.left, place.top,
            place.right - place.left, place.bottom - place.top, m_window,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(line.id)), GetModuleHandleW(nullptr),
            nullptr);
        SendMessageW(control, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
    }
    // The window grows to hold them; its width stays the template's.
    RECT client;
    GetClientRect(m_window, &client);
    RECT bottom = {0, 0, 0, kAddedBottom};
    MapDialogRect(m_window, &bottom);
    RECT frame = {0, 0, client.right, bottom.bottom};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(m_window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(m_window, GWL_EXSTYLE)));
    SetWindowPos(m_window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWin32FlashView::PaintIcon() {
    PAINTSTRUCT paint;
    const HDC context = BeginPaint(m_window, &paint);
    SendMessageW(m_window, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(context), 0);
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
        CancelAsked();
    }
}

void CWin32FlashView::CancelAsked() {
    if (m_dialog == nullptr || m_ended || m_asking) return;
    if (m_interactive && m_dialog->RunGoing()) {
        m_asking = true;
        const bool yes = AskWin32Question(m_window, CFlashUpdateDlg::kQuitQuestion, GetCaption());
        m_asking = false;
        // A stop may have ended the dialog while the question was open.
        if (!yes || m_ended) return;
    }
    m_dialog->OnCancel();
}

void CWin32FlashView::OnCloseRequest() {
    // As a console stop: recorded for the exit pause, and the run ends as cancelled.
    RaiseStopSignal();
    EndNow(0);
}

void CWin32FlashView::EndNow(int result) {
    m_ended = true;
    CloseOpenBoxes();
    ::EndDialog(m_window, result);
}

void CWin32FlashView::CloseOpenBoxes() {
    if (m_window == nullptr) return;
    const std::pair<HWND, bool> view{m_window, m_asking};
    EnumThreadWindows(GetCurrentThreadId(), CloseOwnedBox, reinterpret_cast<LPARAM>(&view));
}

void CWin32FlashView::ShowTexts(const std::string& status, const std::string& command,
                                const std::string& file, const std::string& version) {
    SetDlgItemTextW(m_window, IDC_STATUS, WideText(ShownLine(status)).c_str());
    SetDlgItemTextW(m_window, IDC_COMMAND, WideText(ShownLine(command)).c_str());
    SetDlgItemTextW(m_window, IDC_FILE, WideText(ShownLine(file)).c_str());
    SetDlgItemTextW(m_window, IDC_VERSION, WideText(version).c_str());
}

void CWin32FlashView::SetProgress(int percent) {
    SendDlgItemMessageW(m_window, IDC_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
}

void CWin32FlashView::SetButtonText(const std::string& text) {
    SetDlgItemTextW(m_window, IDC_START_STOP, WideText(text).c_str());
}

void CWin32FlashView::DisableButton() { EnableWindow(GetDlgItem(m_window, IDC_START_STOP), FALSE); }

void CWin32FlashView::SetCaption(const std::string& caption) {
    SetWindowTextW(m_window, WideText(caption).c_str());
}

std::string CWin32FlashView::GetCaption() {
    const int length = GetWindowTextLengthW(m_window);
    std::vector<wchar_t> text(static_cast<size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(m_window, text.data(), length + 1);
    return Utf8Text(std::wstring_view(text.data(), got > 0 ? static_cast<size_t>(got) : 0));
}

void CWin32FlashView::ShowMessageBox(const std::string& text, const std::string& caption,
                                     MessageKind kind) {
    // Once the dialog has ended, a box would wait for nobody: the run's end is awaited.
    if (m_ended) return;
    ShowWin32MessageBox(m_window, text, caption, kind);
}

void CWin32FlashView::ReportProblem(const std::string& text) {
    // Standard error keeps it for whoever reads the output; a person at the window reads it
    // in a box as well.
    ReportWin32Problem(text);
    if (m_interactive && !m_ended) {
        ShowWin32MessageBox(m_window, text, GetCaption(), MessageKind::Warning);
    }
}

void CWin32FlashView::ReportProblems(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& text : texts) {
        ReportWin32Problem(text);
        all += (all.empty() ? "" : "\n\n") + text;
    }
    if (m_interactive && !m_ended && !all.empty()) {
        ShowWin32MessageBox(m_window, all, GetCaption(), MessageKind::Warning);
    }
}

void CWin32FlashView::SetPortProblem(const std::string& text) {
    WriteToStandardError(text);
    m_portProblem = text;
    ShowBottomLine();
}

void CWin32FlashView::ShowHint(const std::string& text) {
    if (text == m_hint) return;
    WriteToStandardError(text);
    m_hint = text;
    ShowBottomLine();
}

void CWin32FlashView::ShowBottomLine() {
    SetLine(kBottomLine, !m_hint.empty() ? m_hint : m_portProblem);
}

void CWin32FlashView::ShowOutcome(const std::string& line) {
    // Standard error keeps every line; the window shows the latest without a box.
    ReportWin32Problem(line);
    SetLine(kOutcomeLine, line);
}

void CWin32FlashView::SetRunProgress(const RunProgress& progress) {
    SetLine(kRunProgressLine, progress == RunProgress{} ? "" : run_reason::Progress(progress));
}

void CWin32FlashView::SetLine(int id, const std::string& text) {
    if (m_window == nullptr) return;
    SetDlgItemTextW(m_window, id, WideText(ShownLine(text)).c_str());
}

void CWin32FlashView::ShowAbout() {
    CWin32AboutView about(m_window);
    CAboutDlg().DoModal(about);
}

void CWin32FlashView::EndDialog(int result) { EndNow(result); }
