/*
 * Holds one window handle atomically so that a stop raised on another thread can read it, and
 * posts the stop message only when a handle is set.
 */
#include "ui/win32/win32_stop_target.h"

#include <atomic>

namespace {

std::atomic<HWND> g_stopTarget{nullptr};

}  // namespace

void SetStopTarget(HWND window) { g_stopTarget = window; }

void PostStopToTarget() {
    const HWND target = g_stopTarget.load();
    if (target != nullptr) PostMessageA(target, kStopMessage, 0, 0);
}
