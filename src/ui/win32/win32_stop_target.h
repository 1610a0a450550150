#pragma once
// Where a stop (a console control event) is delivered: the dialog that runs modally at the
// moment, which ends as a cancelled one.

#include <windows.h>

// Posted to the stop target; its dialog procedure ends the dialog.
constexpr UINT kStopMessage = WM_APP + 2;

// The dialog that receives kStopMessage from now on (null: none).
void SetStopTarget(HWND window);

// Posts kStopMessage to the current target, from any thread.
void PostStopToTarget();
