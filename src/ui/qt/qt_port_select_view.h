#pragma once
// The port selection window: COM1 to COM10 as radio buttons, each with a tooltip naming the
// device it stands for and whether that device is there; below them, when the machine has
// any, the serial devices found, chosen by their paths. OK confirms, Cancel, Escape and the
// close box cancel.

#include <QDialog>
#include <string>
#include <vector>

#include "platform/serial_ports.h"
#include "ui/port_select_dlg.h"
#include "ui/qt/qt_dialog_layout.h"

class CProgramSettings;
class QLabel;
class QRadioButton;
class QScrollArea;

class CQtPortSelectView : public QDialog, public IPortSelectView {
  public:
    // found: the devices the dialog offers after COM10 (its FoundDevices). root is put before
    // every system path when telling whether a COM name's device is there (see CheckSerialPort).
    explicit CQtPortSelectView(const CProgramSettings& settings,
                               std::vector<SerialPortInfo> found = {},
                               const std::string& root = "");

    int Run(CPortSelectDlg& dialog) override;

    const CQtDialogLayout& Layout() const { return m_layout; }
    // The button of a choice: COM1 to COM10 at 0 to 9, then the found devices.
    QRadioButton* PortButton(int index) const;
    // The heading above the found devices; null when none were found.
    QLabel* FoundHeading() const { return m_foundHeading; }
    // Where the found devices scroll; null when none were found.
    QScrollArea* FoundRows() const { return m_foundRows; }

  private:
    void AddFoundDevices();

    CQtDialogLayout m_layout;
    std::vector<SerialPortInfo> m_found;
    std::vector<QRadioButton*> m_foundButtons;
    QLabel* m_foundHeading = nullptr;
    QScrollArea* m_foundRows = nullptr;
    CPortSelectDlg* m_dialog = nullptr;
};
