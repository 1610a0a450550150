#pragma once
// Message boxes of the Windows front end, and where a problem for the person goes.

#include <windows.h>

#include <string>

#include "flash/flash_window.h"

// The icon flag of a message box of this kind.
UINT MessageBoxStyle(MessageKind kind);

// A modal message box with an OK button owned by owner; returns when the person closes it.
// Outside text is shown as every front end shows it: line ends break lines, other control
// bytes never reach the box as glyphs.
void ShowWin32MessageBox(HWND owner, const std::string& text, const std::string& caption,
                         MessageKind kind);

// A Yes/No question owned by owner, with the focus on No; true when the answer is Yes.
bool AskWin32Question(HWND owner, const std::string& question, const std::string& caption);

// An explanation for standard error (the parent's "cerr" pipe, when it made one) and the
// debugger's channel; never waits for anybody.
void ReportWin32Problem(const std::string& text);
