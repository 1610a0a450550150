#include "ui/qt/qt_port_select_view.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "platform/program_settings.h"
#include "ui/qt/qt_window_style.h"
#include "ui/serial_device_text.h"

namespace {

// The found devices sit where the buttons were, one row each under a heading row; the
// buttons move below them. In dialog units, as the layout is.
constexpr int kFoundTop = 58;
constexpr int kFoundLeft = 7;
constexpr int kRowHeight = 10;
constexpr int kGapBeforeButtons = 3;
// Rows always shown, however small the screen; and pixels kept free for the window's frame.
constexpr int kRowsShownAtLeast = 3;
constexpr int kFramePixels = 64;

// A tooltip would read markup in a device name; escaped, it shows as it is.
QString PlainTip(const QString& text) {
    return QStringLiteral("<nobr>%1</nobr>").arg(text.toHtmlEscaped());
}

QString DeviceTip(const std::string& portName, const CProgramSettings& settings,
                  const std::string& root) {
    const std::string path = settings.PortDevicePath(portName);
    return PlainTip(QString::fromStdString(portName + " is " + path + " (" +
                                           PortPresenceText(CheckSerialPort(path, root)) + ")"));
}

// The device's path and maker, and the stable names that lead to it, one a line.
QString FoundTip(const SerialPortInfo& port) {
    QStringList lines = {QString::fromStdString(
        port.manufacturer.empty() ? port.path : port.path + ", made by " + port.manufacturer)};
    for (const std::string& name : port.stableNames) {
        lines << QStringLiteral("also ") + QString::fromStdString(name);
    }
    for (QString& line : lines) line = PlainTip(line);
    return lines.join(QStringLiteral("<br>"));
}

}  // namespace

CQtPortSelectView::CQtPortSelectView(const CProgramSettings& settings,
                                     std::vector<SerialPortInfo> found, const std::string& root)
    : QDialog(nullptr, WindowFlagsFor(PortSelectTemplate())),
      m_layout(*this, PortSelectTemplate()),
      m_found(std::move(found)) {
    for (int i = 0; i < CPortSelectDlg::kPortCount; ++i) {
        PortButton(i)->setToolTip(
            DeviceTip(CPortSelectDlg::kPortNames[static_cast<size_t>(i)], settings, root));
    }
    AddFoundDevices();
    for (int i = 0; i < CPortSelectDlg::kPortCount + static_cast<int>(m_found.size()); ++i) {
        // Clicks, arrow keys and mnemonics all end in the button being checked.
        connect(PortButton(i), &QRadioButton::toggled, this, [this, i](bool checked) {
            if (checked && m_dialog != nullptr) m_dialog->OnSelectPort(i);
        });
    }
    connect(m_layout.Get<QPushButton>(IDC_OK), &QPushButton::clicked, this, &QDialog::accept);
    connect(m_layout.Get<QPushButton>(IDC_CANCEL), &QPushButton::clicked, this, &QDialog::reject);
}

// With nothing found the window stays exactly as its layout draws it. The devices found scroll
// inside the window where there are more than the screen has room for (a rack of adapters).
void CQtPortSelectView::AddFoundDevices() {
    if (m_found.empty()) return;
    const DialogBaseUnits base = m_layout.BaseUnits();
    const int left = HorizontalPixels(kFoundLeft, base);
    const int headingTop = VerticalPixels(kFoundTop, base);
    const int rowsTop = VerticalPixels(kFoundTop + kRowHeight, base);
    const int rowHeight = rowsTop - headingTop;

    m_foundHeading = new QLabel(QStringLiteral("Serial devices found:"), this);
    m_foundHeading->setTextFormat(Qt::PlainText);
    m_foundHeading->setGeometry(left, headingTop, TextWidthNeeded(*m_foundHeading), rowHeight);
    int rowsWidth = TextWidthNeeded(*m_foundHeading);

    // One group for the COM names and the devices: buttons of different parents are not
    // exclusive by themselves.
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < CPortSelectDlg::kPortCount; ++i) group->addButton(PortButton(i));
    m_foundRows = new QScrollArea(this);
    auto* rows = new QWidget(m_foundRows);  // in the window already, for the tab order
    QWidget* previous = PortButton(CPortSelectDlg::kPortCount - 1);
    for (size_t i = 0; i < m_found.size(); ++i) {
        const SerialPortInfo& port = m_found[i];
        auto* button = new QRadioButton(
            QString::fromStdString(port.path + "  " + FoundDeviceSummary(port)), rows);
        button->setToolTip(FoundTip(port));
        button->setGeometry(0, static_cast<int>(i) * rowHeight, TextWidthNeeded(*button),
                            rowHeight);
        rowsWidth = std::max(rowsWidth, TextWidthNeeded(*button));
        group->addButton(button);
        setTabOrder(previous, button);
        previous = button;
        m_foundButtons.push_back(button);
    }
    setTabOrder(previous, m_layout.Control(IDC_OK));
    const int rowsHeight = static_cast<int>(m_found.size()) * rowHeight;
    rows->resize(rowsWidth, rowsHeight);

    m_foundRows->setFrameShape(QFrame::NoFrame);
    m_foundRows->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_foundRows->setWidget(rows);
    const int gap = VerticalPixels(kGapBeforeButtons, base);
    const int room = screen()->availableGeometry().height() - kFramePixels - height() - gap -
                     (rowsTop - headingTop);
    const int shown = std::min(rowsHeight, std::max(room, kRowsShownAtLeast * rowHeight));
    const int scrollBar =
        shown < rowsHeight ? m_foundRows->verticalScrollBar()->sizeHint().width() : 0;
    m_foundRows->setGeometry(left, rowsTop, rowsWidth + scrollBar, shown);

    const int shift = rowHeight + shown + gap;
    for (const int id : {IDC_OK, IDC_CANCEL}) {
        QWidget* control = m_layout.Control(id);
        control->move(control->x(), control->y() + shift);
    }
    setFixedSize(std::max(width(), 2 * left + rowsWidth + scrollBar), height() + shift);
}

QRadioButton* CQtPortSelectView::PortButton(int index) const {
    if (index < CPortSelectDlg::kPortCount)
        return m_layout.Get<QRadioButton>(IDC_FIRST_PORT + index);
    const size_t found = static_cast<size_t>(index - CPortSelectDlg::kPortCount);
    return found < m_foundButtons.size() ? m_foundButtons[found] : nullptr;
}

int CQtPortSelectView::Run(CPortSelectDlg& dialog) {
    m_dialog = &dialog;
    PortButton(dialog.SelectedIndex())->setChecked(true);
    const int result = exec();
    m_dialog = nullptr;
    return result == QDialog::Accepted ? kDialogOk : kDialogCancel;
}
