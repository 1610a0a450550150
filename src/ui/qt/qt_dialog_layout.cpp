/*
 * Turns a DialogTemplate into Qt widgets. MakeControl creates one widget per template entry, and
 * TextWidthNeeded measures each widget's text in the window font. FitTexts combines those widths
 * with the font's measured base units into the units that turn every dialog-unit rectangle into
 * pixels. Widgets stay in template order, so an index into m_widgets is also an index into the
 * template's controls, which Control and At rely on.
 */
#include "ui/qt/qt_dialog_layout.h"

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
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
            // With auto-default off, focusing another button does not make it the Enter target;
            // only a DefaultButton entry becomes the default.
            button->setAutoDefault(false);
            button->setDefault(control.kind == ControlKind::DefaultButton);
            return button;
        }
        case ControlKind::RadioButton:
            return new QRadioButton(QString::fromUtf8(control.text), &parent);
    }
    // Reached only for a kind outside the listed cases; a plain widget still keeps one widget per
    // entry, so the indices stay aligned.
    return new QWidget(&parent);
}

}  // namespace

DialogBaseUnits MeasureBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // The alphabet's drawn width and the line height are what BaseUnitsFromFont turns into base
    // units, so they follow the font as it is actually drawn.
    return BaseUnitsFromFont(metrics.horizontalAdvance(QString::fromLatin1(kAlphabet)),
                             metrics.height());
}

int TextWidthNeeded(const QWidget& control) {
    const QStyle* style = control.style();
    const QFontMetrics metrics = control.fontMetrics();
    // Where the text's ink ends, drawn from the left edge of its area.
    const auto ink = [&](const QString& text) {
        if (text.isEmpty()) return 0;
        const QRect box = metrics.boundingRect(text);
        // The width runs to the right end of the ink, including its offset: a box at x=1 with
        // width 40 needs 41 pixels.
        return box.x() + box.width();
    };
    if (const auto* label = qobject_cast<const QLabel*>(&control)) {
        return ink(label->text()) + 2 * label->margin();
    }
    if (const auto* radio = qobject_cast<const QRadioButton*>(&control)) {
        return style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, radio) +
               style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, radio) +
               ink(radio->text());
    }
    if (const auto* button = qobject_cast<const QPushButton*>(&control)) {
        return ink(button->text()) +
               2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
    }
    // Pictures, progress bars and plain widgets report 0, the same as having no text.
    return 0;
}

// m_layout is a reference, so the template passed in must outlive this object.
CQtDialogLayout::CQtDialogLayout(QWidget& window, const DialogTemplate& layout) : m_layout(layout) {
    window.setWindowTitle(QString::fromUtf8(layout.caption));
    std::vector<int> needed;
    for (const DialogControl& control : layout.controls) {
        QWidget* widget = MakeControl(control, window);
        needed.push_back(TextWidthNeeded(*widget));
        m_widgets.push_back(widget);
    }
    // Every widget is created and measured before any is placed, because the base units, and so
    // every rectangle, depend on those widths.
    m_base = FitTexts(MeasureBaseUnits(window.font()), layout, needed);
    const PixelRect size = DialogPixels(layout, m_base);
    window.setFixedSize(size.width, size.height);
    for (size_t i = 0; i < m_widgets.size(); ++i) {
        const PixelRect rect = ControlPixels(layout.controls[i], m_base);
        m_widgets[i]->setGeometry(rect.x, rect.y, rect.width, rect.height);
    }
}

QWidget* CQtDialogLayout::Control(int id) const {
    for (size_t i = 0; i < m_widgets.size(); ++i) {
        // Searches the entries in template order; with duplicate ids, the first entry wins.
        if (m_layout.controls[i].id == id) return m_widgets[i];
    }
    return nullptr;
}
