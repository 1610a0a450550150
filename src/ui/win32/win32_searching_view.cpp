#include "ui/win32/win32_searching_view.h"

#include "ui/dialog_templates.h"
#include "ui/win32/resource_ids.h"

namespace {

// It reacts to nothing: no buttons, no close box, and Escape does not end it.
INT_PTR CALLBACK SearchingProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

}  // namespace

CWin32SearchingView::~CWin32SearchingView() { HideNotice(); }

void CWin32SearchingView::ShowNotice(const std::string& caption, const std::string& /*text*/) {
    if (m_window != nullptr) return;
    m_window = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_SEARCHING),
                                  nullptr, SearchingProc, 0);
    if (m_window == nullptr) return;
    SetWindowTextA(m_window, caption.c_str());
    UpdateWindow(m_window);  // painted now, before the search occupies anybody
}

void CWin32SearchingView::HideNotice() {
    if (m_window == nullptr) return;
    DestroyWindow(m_window);
    m_window = nullptr;
}
