/*
 * Shows the About box modally from its dialog template, owned by the given window. AboutProc
 * centres the box on its owner and ends it on OK or Cancel.
 */
#include "ui/win32/win32_about_view.h"

#include "ui/dialog_templates.h"
#include "ui/win32/resource_ids.h"
#include "ui/win32/win32_placement.h"

namespace {

INT_PTR CALLBACK AboutProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            CentreWindow(window, GetWindow(window, GW_OWNER));
            return TRUE;
        case WM_COMMAND:
            // The id that ended the box becomes DialogBoxParamW's result; other commands fall
            // through to the default handling.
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
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ABOUT), m_owner, AboutProc, 0);
}
