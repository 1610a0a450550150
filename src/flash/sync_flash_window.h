#pragma once

#include <string>

#include "flash/flash_window.h"
#include "flash/ui_call_queue.h"

// Hands each of the worker's calls to the UI thread through the queue and returns
// once the target has handled it there, as a synchronous window message would.
// Arguments are references that stay valid because the caller waits.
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
    void OnFlashError(int32_t stage, int32_t code) override;
    void ShowMessageBox(const std::string& text, const std::string& caption,
                        MessageKind kind) override;
    std::string GetCaption() override;
    void ReportProblem(const std::string& text) override;

  private:
    IFlashWindow& m_target;
    CUiCallQueue& m_queue;
};
