#pragma once
// The shown top-level window of a kind, as a person would find it on the screen.

#include <QApplication>
#include <QWidget>

template <class Window>
Window* Visible() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* found = dynamic_cast<Window*>(window); found != nullptr && window->isVisible()) {
            return found;
        }
    }
    return nullptr;
}
