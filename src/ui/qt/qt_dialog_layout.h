#pragma once
// A dialog's controls built from its layout data: one widget per control, placed at its
// dialog-unit rectangle converted with the window font's base units, the window sized to the
// layout. Where the font is wider for the layout's fixed texts than the layout was drawn for,
// the base width is raised until every one of them fits. Texts are plain (no markup); each
// window fills in what changes.

#include <QWidget>
#include <vector>

#include "ui/dialog_templates.h"
#include "ui/qt/dialog_units.h"

class QFont;

class CQtDialogLayout {
  public:
    // Builds the controls on window, in layout order, and fixes the window's size and caption.
    CQtDialogLayout(QWidget& window, const DialogTemplate& layout);

    const DialogTemplate& Layout() const { return m_layout; }
    DialogBaseUnits BaseUnits() const { return m_base; }
    // The widget of the control with this id; null when the layout has none.
    QWidget* Control(int id) const;
    template <class Widget>
    Widget* Get(int id) const {
        return qobject_cast<Widget*>(Control(id));
    }
    // The widget of the control at this place in the layout's list.
    template <class Widget>
    Widget* At(size_t index) const {
        return index < m_widgets.size() ? qobject_cast<Widget*>(m_widgets[index]) : nullptr;
    }
    // The widgets in layout order.
    const std::vector<QWidget*>& Widgets() const { return m_widgets; }

  private:
    const DialogTemplate& m_layout;
    DialogBaseUnits m_base{};
    std::vector<QWidget*> m_widgets;
};

// A font's base units, measured as it is drawn.
DialogBaseUnits MeasureBaseUnits(const QFont& font);
// How wide a control must be for all of its text to show (0 for a control without text).
int TextWidthNeeded(const QWidget& control);
