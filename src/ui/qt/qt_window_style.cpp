#include "ui/qt/qt_window_style.h"

#include "ui/dialog_templates.h"

Qt::WindowFlags WindowFlagsFor(const DialogTemplate& layout) {
    Qt::WindowFlags flags = layout.appWindow ? Qt::Window : Qt::Dialog;
    // Customised: only the hints named here, so no minimise, maximise or help buttons.
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (layout.systemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    return flags;
}
