#pragma once
// A window's frame as its layout describes it: a title always, a close box and window menu
// only with the system menu, never a minimise or maximise box; an application window (with
// a taskbar entry of its own) or a dialog.

#include <Qt>

struct DialogTemplate;

Qt::WindowFlags WindowFlagsFor(const DialogTemplate& layout);
