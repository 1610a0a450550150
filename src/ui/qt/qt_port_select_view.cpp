#include "ui/qt/qt_port_select_view.h"

#include <QPushButton>
#include <QRadioButton>
#include <filesystem>

#include "platform/program_settings.h"
#include "ui/qt/qt_window_style.h"

namespace {

QString DeviceTip(const std::string& portName, const CProgramSettings& settings) {
    const std::string path = settings.PortDevicePath(portName);
    std::error_code error;
    const bool present = std::filesystem::exists(path, error);
    const QString text =
        QString::fromStdString(portName + " is " + path + (present ? " (present)" : " (missing)"));
    // A tooltip would read markup in a device name; escaped, it shows as it is.
    return QStringLiteral("<nobr>%1</nobr>").arg(text.toHtmlEscaped());
}

}  // namespace

CQtPortSelectView::CQtPortSelectView(const CProgramSettings& settings)
    : QDialog(nullptr, WindowFlagsFor(PortSelectTemplate())),
      m_layout(*this, PortSelectTemplate()) {
    for (int i = 0; i < CPortSelectDlg::kPortCount; ++i) {
        QRadioButton* button = PortButton(i);
        button->setToolTip(DeviceTip(CPortSelectDlg::kPortNames[static_cast<size_t>(i)], settings));
        // Clicks, arrow keys and mnemonics all end in the button being checked.
        connect(button, &QRadioButton::toggled, this, [this, i](bool checked) {
            if (checked && m_dialog != nullptr) m_dialog->OnSelectPort(i);
        });
    }
    connect(m_layout.Get<QPushButton>(IDC_OK), &QPushButton::clicked, this, &QDialog::accept);
    connect(m_layout.Get<QPushButton>(IDC_CANCEL), &QPushButton::clicked, this, &QDialog::reject);
}

QRadioButton* CQtPortSelectView::PortButton(int index) const {
    return m_layout.Get<QRadioButton>(IDC_FIRST_PORT + index);
}

int CQtPortSelectView::Run(CPortSelectDlg& dialog) {
    m_dialog = &dialog;
    PortButton(dialog.SelectedIndex())->setChecked(true);
    const int result = exec();
    m_dialog = nullptr;
    return result == QDialog::Accepted ? kDialogOk : kDialogCancel;
}
