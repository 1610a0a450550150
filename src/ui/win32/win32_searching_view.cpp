#include "ui/win32/win32_searching_view.h"

#include "platform/win32/stop_hook_win32.h"
#include "platform/win32/wide_text.h"
#include "ui/dialog_templates.h"
#include "ui/win32/resource_ids.h"
#include "ui/win32/win32_placement.h"

namespace {

// No buttons, no close box, and Escape does not end it; a close request (a parent's, as
// taskkill sends) is a stop, so that no port is chosen and no run starts.
INT_PTR CALLBACK SearchingProc(HWND, UINT message, WPARAM, LPARAM) {
    if (message == WM_CLOSE) RaiseStopSignal();
    return message == WM_INITDIALOG || message == WM_CLOSE ? TRUE : FALSE;
}

}  // namespace

CWin32SearchingView::~CWin32SearchingView() { HideNotice(); }

void CWin32SearchingView::ShowNotice(const std::string& caption, const std::string& /*text*/) {
    if (m_window != nullptr) return;
    m_window = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SEARCHING),
                                  nullptr, SearchingProc, 0);
    if (m_window == nullptr) return;
    CentreWindow(m_window, nullptr);
    SetWindowTextW(m_window, WideText(caption).c_str());
    UpdateWindow(m_window);  // painted now, before the search occupies anybody
}

void CWin32SearchingView::HideNotice() {
    if (m_window == nullptr) return;
    DestroyWindow(m_window);
    m_window = nullptr;
}
