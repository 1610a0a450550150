#pragma once
// Message boxes of the Windows front end, and where a problem for the person goes.

#include <windows.h>

#include <string>

#include "flash/flash_window.h"

// The icon flag of a message box of this kind.
UINT MessageBoxStyle(MessageKind kind);

// A modal message box with an OK button owned by owner; returns when the person closes it.
void ShowWin32MessageBox(HWND owner, const std::string& text, const std::string& caption,
                         MessageKind kind);

// An explanation that never goes to the log and never waits for anybody: standard error (the
// parent's "cerr" pipe, when it made one) and the debugger's channel.
void ReportWin32Problem(const std::string& text);
