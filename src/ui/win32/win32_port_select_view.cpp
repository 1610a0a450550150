#include "ui/win32/win32_port_select_view.h"

#include <windows.h>

#include "ui/dialog_result.h"
#include "ui/win32/resource_ids.h"
#include "ui/win32/win32_stop_target.h"

namespace {

INT_PTR CALLBACK PortSelectProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* dialog = reinterpret_cast<CPortSelectDlg*>(GetWindowLongPtrA(window, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG:
            SetWindowLongPtrA(window, DWLP_USER, lParam);
            dialog = reinterpret_cast<CPortSelectDlg*>(lParam);
            CheckRadioButton(window, IDC_PORT_COM1, IDC_PORT_COM10,
                             IDC_PORT_COM1 + dialog->PortIndex());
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
            if (id >= IDC_PORT_COM1 && id <= IDC_PORT_COM10 && HIWORD(wParam) == BN_CLICKED) {
                dialog->OnSelectPort(id - IDC_PORT_COM1);
                return TRUE;
            }
            if (id == IDOK || id == IDCANCEL) {
                EndDialog(window, id == IDOK ? kDialogOk : kDialogCancel);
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
        DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_PORT_SELECT), nullptr,
                        PortSelectProc, reinterpret_cast<LPARAM>(&dialog));
    return result == kDialogOk ? kDialogOk : kDialogCancel;
}
