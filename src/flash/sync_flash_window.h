#pragma once

#include <optional>
#include <string>

#include "flash/flash_window.h"
#include "flash/ui_call_queue.h"

// Hands each of the worker's calls to the UI thread through the queue, in order. A notice
// (progress, the request, the file, a status line...) is posted with copies of its arguments,
// so that a run never waits for the window between a request and its answer or between
// packets; a call that needs the person or an answer (a box, a problem, the caption) and the
// run's end return once the target has handled them there, and so every notice before them.
// Called from the worker thread only.
//
// Progress crosses only when the percentage changes: a transfer reports it before every
// packet, but the window shows nothing new for a repeat. Any other call lets the next
// value through, so each transfer's first value always arrives. The run's overall progress
// leaves the transfer's alone: the run already sends it only when it changes.
class CSyncFlashWindow : public IFlashWindow {
  public:
    CSyncFlashWindow(IFlashWindow& target, CUiCallQueue& queue);

    void OnFlashProgress(int percent) override;
    void OnFlashCommand(const std::string& tag) override;
    void OnFlashFile(const std::string& name) override;
    void OnFlashStatus(const std::string& text) override;
    void OnFlashStarted() override;
    void OnFlashEnded() override;
    void OnFlashClear() override;
    void OnFlashError(int32_t stage, int32_t code, int systemError) override;
    void ShowMessageBox(const std::string& text, const std::string& caption,
                        MessageKind kind) override;
    std::string GetCaption() override;
    void ReportProblem(const std::string& text) override;
    void OnFlashOutcome(const std::string& line) override;
    void OnFlashRunProgress(const RunProgress& progress) override;
    void OnFlashHint(const std::string& text) override;

  private:
    // Every call but progress: crosses, awaited or not, and forgets the last progress sent.
    void Send(const std::function<void()>& call);
    void Post(std::function<void()> call);

    IFlashWindow& m_target;
    CUiCallQueue& m_queue;
    std::optional<int> m_lastProgress;  // the last percentage sent since any other call
};
