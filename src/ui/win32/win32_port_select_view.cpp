/*
 * Runs port selection as a modal dialog with no parent. The procedure keeps the CPortSelectDlg
 * pointer in the window's user data, checks the radio button of the current port, passes clicks on
 * port buttons back to the dialog, and ends with OK or Cancel. While open it is the stop target,
 * so a posted stop ends it as a cancel.
 */
#include "ui/win32/win32_port_select_view.h"

#include <windows.h>

#include "ui/dialog_result.h"
#include "ui/dialog_templates.h"
#include "ui/win32/resource_ids.h"
#include "ui/win32/win32_placement.h"
#include "ui/win32/win32_stop_target.h"

namespace {

// The port buttons need consecutive IDs starting at IDC_FIRST_PORT; a count of 10 would give the
// range IDC_FIRST_PORT to IDC_FIRST_PORT + 9.
constexpr int kLastPortButton = IDC_FIRST_PORT + CPortSelectDlg::kPortCount - 1;

INT_PTR CALLBACK PortSelectProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Zero until WM_INITDIALOG stores lParam, which is why that case takes the pointer from lParam
    // directly.
    auto* dialog = reinterpret_cast<CPortSelectDlg*>(GetWindowLongPtrW(window, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG:
            SetWindowLongPtrW(window, DWLP_USER, lParam);
            CentreWindow(window, nullptr);
            dialog = reinterpret_cast<CPortSelectDlg*>(lParam);
            CheckRadioButton(window, IDC_FIRST_PORT, kLastPortButton,
                             IDC_FIRST_PORT + dialog->PortIndex());
            SetStopTarget(window);
            return TRUE;
        case kStopMessage:
            EndDialog(window, kDialogCancel);
            return TRUE;
        case WM_DESTROY:
            SetStopTarget(nullptr);
            break;
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            // Only BN_CLICKED from a button in the port range counts; the offset from
            // IDC_FIRST_PORT is the port index, e.g. the third button gives 2.
            if (id >= IDC_FIRST_PORT && id <= kLastPortButton && HIWORD(wParam) == BN_CLICKED) {
                dialog->OnSelectPort(id - IDC_FIRST_PORT);
                return TRUE;
            }
            if (id == IDC_OK || id == IDC_CANCEL) {
                EndDialog(window, id == IDC_OK ? kDialogOk : kDialogCancel);
                return TRUE;
            }
            break;
        }
        default:
            break;
    }
    return FALSE;
}

}  // namespace

int CWin32PortSelectView::Run(CPortSelectDlg& dialog) {
    const INT_PTR result =
        DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_PORT_SELECT), nullptr,
                        PortSelectProc, reinterpret_cast<LPARAM>(&dialog));
    // Any other result, including the failure value when the dialog cannot be created, counts as
    // Cancel.
    return result == kDialogOk ? kDialogOk : kDialogCancel;
}
