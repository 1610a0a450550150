/*
 * Centres a window over its visible owner, or over the work area of the nearest monitor when there
 * is no visible owner. It then clamps the position so the window stays inside the work area
 * wherever it fits.
 */
#include "ui/win32/win32_placement.h"

#include <algorithm>

namespace {

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

}  // namespace

void CentreWindow(HWND window, HWND owner) {
    RECT own;
    if (!GetWindowRect(window, &own)) return;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    const HWND around = owner != nullptr && IsWindowVisible(owner) ? owner : window;
    if (!GetMonitorInfoW(MonitorFromWindow(around, MONITOR_DEFAULTTONEAREST), &monitor)) return;
    const RECT& work = monitor.rcWork;
    RECT centre = work;
    // If the owner's rectangle cannot be read, centre keeps the work area.
    if (around == owner) GetWindowRect(owner, &centre);
    int x = centre.left + (Width(centre) - Width(own)) / 2;
    int y = centre.top + (Height(centre) - Height(own)) / 2;
    // The max keeps the clamp range valid when the window is wider than the work area, which pins
    // it to the left edge. Example: work area 0..1000, width 300, computed x 900 becomes 700.
    x = std::clamp(
        x, static_cast<int>(work.left),
        std::max(static_cast<int>(work.left), static_cast<int>(work.right) - Width(own)));
    y = std::clamp(
        y, static_cast<int>(work.top),
        std::max(static_cast<int>(work.top), static_cast<int>(work.bottom) - Height(own)));
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
