#include "ui/qt/qt_dialog_layout.h"

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

namespace {

constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kProgressMaximum = 100;

QLabel* MakeLabel(const DialogControl& control, QWidget& parent, Qt::Alignment horizontal) {
    auto* label = new QLabel(QString::fromUtf8(control.text), &parent);
    // Texts from the device or the settings must never be read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(horizontal | Qt::AlignTop);
    return label;
}

QWidget* MakeControl(const DialogControl& control, QWidget& parent) {
    switch (control.kind) {
        case ControlKind::Label:
            return MakeLabel(control, parent, Qt::AlignLeft);
        case ControlKind::CentredLabel:
            return MakeLabel(control, parent, Qt::AlignHCenter);
        case ControlKind::Picture:
            return new QLabel(&parent);
        case ControlKind::ProgressBar: {
            auto* bar = new QProgressBar(&parent);
            bar->setRange(0, kProgressMaximum);
            bar->setValue(0);
            bar->setTextVisible(false);
            return bar;
        }
        case ControlKind::PushButton:
        case ControlKind::DefaultButton: {
            auto* button = new QPushButton(QString::fromUtf8(control.text), &parent);
            button->setAutoDefault(false);
            button->setDefault(control.kind == ControlKind::DefaultButton);
            return button;
        }
        case ControlKind::RadioButton:
            return new QRadioButton(QString::fromUtf8(control.text), &parent);
    }
    return new QWidget(&parent);
}

}  // namespace

DialogBaseUnits MeasureBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    return BaseUnitsFromFont(metrics.horizontalAdvance(QString::fromLatin1(kAlphabet)),
                             metrics.height());
}

CQtDialogLayout::CQtDialogLayout(QWidget& window, const DialogTemplate& layout)
    : m_layout(layout), m_base(MeasureBaseUnits(window.font())) {
    window.setWindowTitle(QString::fromUtf8(layout.caption));
    const PixelRect size = DialogPixels(layout, m_base);
    window.setFixedSize(size.width, size.height);
    int index = 0;
    for (const DialogControl& control : layout.controls) {
        QWidget* widget = MakeControl(control, window);
        const PixelRect rect = ControlPixels(control, m_base);
        widget->setGeometry(rect.x, rect.y, rect.width, rect.height);
        widget->setProperty(kControlIndexProperty, index++);
        m_widgets.push_back(widget);
    }
}

QWidget* CQtDialogLayout::Control(int id) const {
    for (size_t i = 0; i < m_widgets.size(); ++i) {
        if (m_layout.controls[i].id == id) return m_widgets[i];
    }
    return nullptr;
}
