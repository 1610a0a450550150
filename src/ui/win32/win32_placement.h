#pragma once
// Where the program's windows open: as Windows programs place theirs, a window without an
// owner in the middle of the screen's work area, a box in the middle of its owner, both kept
// on the screen.

#include <windows.h>

void CentreWindow(HWND window, HWND owner);
