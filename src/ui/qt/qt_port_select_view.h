#pragma once
// The port selection window: COM1 to COM10 as radio buttons, each with a tooltip naming the
// device it stands for and whether that device exists; OK confirms, Cancel, Escape and the
// close box cancel.

#include <QDialog>

#include "ui/port_select_dlg.h"
#include "ui/qt/qt_dialog_layout.h"

class CProgramSettings;
class QRadioButton;

class CQtPortSelectView : public QDialog, public IPortSelectView {
  public:
    explicit CQtPortSelectView(const CProgramSettings& settings);

    int Run(CPortSelectDlg& dialog) override;

    const CQtDialogLayout& Layout() const { return m_layout; }
    QRadioButton* PortButton(int index) const;

  private:
    CQtDialogLayout m_layout;
    CPortSelectDlg* m_dialog = nullptr;
};
