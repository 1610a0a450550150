#pragma once
// What the main dialog's logic (CFlashUpdateDlg) asks of each front end that draws it.
// All calls happen on the user-interface thread.

#include <string>

#include "flash/flash_window.h"

class IFlashUpdateView {
  public:
    virtual ~IFlashUpdateView() = default;

    // Refresh: the four texts of the dialog.
    virtual void ShowTexts(const std::string& status, const std::string& command,
                           const std::string& file, const std::string& version) = 0;
    virtual void SetProgress(int percent) = 0;  // 0 to 100
    virtual void SetButtonText(const std::string& text) = 0;
    virtual void DisableButton() = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual std::string GetCaption() = 0;
    // Modal: returns when the person has confirmed (never called in non-interactive runs
    // except through ReportProblem).
    virtual void ShowMessageBox(const std::string& text, const std::string& caption,
                                MessageKind kind) = 0;
    virtual void ReportProblem(const std::string& text) = 0;
    // Why a request failed or a run ended, or the run's summary: one line, never a box.
    virtual void ShowOutcome(const std::string& line) = 0;
    // The whole run's progress, beside the transfer's bar; a front end may leave it out.
    virtual void SetRunProgress(const RunProgress& progress) = 0;
    virtual void ShowAbout() = 0;
    // The modal loop ends with this result once the current handler returns.
    virtual void EndDialog(int result) = 0;
};
