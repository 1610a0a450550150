#pragma once
// The port selection dialog, template 104: ten radio buttons COM1 to COM10, OK and Cancel.

#include "ui/port_select_dlg.h"

class CWin32PortSelectView : public IPortSelectView {
  public:
    // Modal, without a parent; kDialogOk or kDialogCancel.
    int Run(CPortSelectDlg& dialog) override;
};
