#pragma once

#include <cstdint>
#include <string>

#include "flash/run_progress.h"
#include "link/progress_window.h"

enum class MessageKind { Information, Warning, Error };

// What the flash worker tells the user interface. Each call is a synchronous
// notification: it is handled on the user-interface thread and returns only when
// the handler has finished (CSyncFlashWindow takes care of the crossing).
class IFlashWindow : public IProgressWindow {
  public:
    virtual void OnFlashCommand(const std::string& tag) = 0;
    virtual void OnFlashFile(const std::string& name) = 0;
    virtual void OnFlashStatus(const std::string& text) = 0;
    virtual void OnFlashStarted() = 0;
    virtual void OnFlashEnded() = 0;
    virtual void OnFlashClear() = 0;
    // systemError: the worker's last operating-system error number when it reported the
    // failure (the text of some codes shows it; the receiving thread has its own).
    virtual void OnFlashError(int32_t stage, int32_t code, int systemError) = 0;

    // A message box owned by this window; blocks until the person confirms it.
    virtual void ShowMessageBox(const std::string& text, const std::string& caption,
                                MessageKind kind) = 0;
    // The window's current title, used as the caption of the worker's message boxes.
    virtual std::string GetCaption() = 0;
    // A problem the person must read (never the log): shown whatever the mode.
    virtual void ReportProblem(const std::string& text) = 0;
    // Why a request failed or the run ended, and the run's summary: one line each for the
    // person (never the log), shown whatever the mode, never in a box.
    virtual void OnFlashOutcome(const std::string& line) = 0;
    // The whole run's progress; sent only when something it shows has changed.
    virtual void OnFlashRunProgress(const RunProgress& progress) = 0;
    // What to check while the device stays silent, empty once it speaks again; a window with
    // no place for it ignores it.
    virtual void OnFlashHint(const std::string& /*text*/) {}
};
