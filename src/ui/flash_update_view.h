#pragma once
// What the main dialog's logic (CFlashUpdateDlg) asks of each front end that draws it.
// All calls happen on the user-interface thread.

#include <string>
#include <vector>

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
    // Problems found together, such as the checks before a run: a view that shows boxes
    // shows one for all of them.
    virtual void ReportProblems(const std::vector<std::string>& texts) {
        for (const std::string& text : texts) ReportProblem(text);
    }
    // Why the port did not open, naming it; kept on the window's lines until the next Start
    // replaces it (empty: nothing to say). A view without such lines reports it as a problem.
    virtual void SetPortProblem(const std::string& text) {
        if (!text.empty()) ReportProblem(text);
    }
    // Why a request failed or a run ended, or the run's summary: one line, never a box.
    virtual void ShowOutcome(const std::string& line) = 0;
    // What to check while the device stays silent; empty takes it away. A front end may leave
    // it out.
    virtual void ShowHint(const std::string& /*text*/) {}
    // The whole run's progress, beside the transfer's bar; a front end may leave it out.
    virtual void SetRunProgress(const RunProgress& progress) = 0;
    virtual void ShowAbout() = 0;
    // The modal loop ends with this result once the current handler returns.
    virtual void EndDialog(int result) = 0;
};
