#include "ui/win32/win32_about_view.h"

#include "ui/dialog_templates.h"
#include "ui/win32/resource_ids.h"

namespace {

INT_PTR CALLBACK AboutProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDC_OK || LOWORD(wParam) == IDC_CANCEL) {
                EndDialog(window, LOWORD(wParam));
                return TRUE;
            }
            break;
        default:
            break;
    }
    return FALSE;
}

}  // namespace

void CWin32AboutView::ShowAboutBox(const std::string& /*caption*/,
                                   const std::string& /*versionLine*/,
                                   const std::string& /*noticeLine*/) {
    DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_ABOUT), m_owner, AboutProc, 0);
}
