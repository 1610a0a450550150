#pragma once
// The main flash dialog on Windows: template 102 run modally, its controls drawn for
// CFlashUpdateDlg, the person's commands and the worker's queued notifications fed back.

#include <windows.h>

#include "ui/flash_update_dlg.h"

class CWin32FlashView : public IFlashUpdateView {
  public:
    CWin32FlashView();
    CWin32FlashView(const CWin32FlashView&) = delete;
    CWin32FlashView& operator=(const CWin32FlashView&) = delete;

    // Runs the dialog modally until it ends; queue's calls are run as they arrive.
    int Run(CFlashUpdateDlg& dialog, CUiCallQueue& queue);

    void ShowTexts(const std::string& status, const std::string& command, const std::string& file,
                   const std::string& version) override;
    void SetProgress(int percent) override;
    void SetButtonText(const std::string& text) override;
    void DisableButton() override;
    void SetCaption(const std::string& caption) override;
    std::string GetCaption() override;
    void ShowMessageBox(const std::string& text, const std::string& caption,
                        MessageKind kind) override;
    void ReportProblem(const std::string& text) override;
    // On standard error and the debugger's output, as problems are.
    void ShowOutcome(const std::string& line) override;
    // The window follows its template, which has no place for it.
    void SetRunProgress(const RunProgress&) override {}
    void ShowAbout() override;
    void EndDialog(int result) override;

  private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void OnInitDialog();
    void AddAboutItem();
    void PaintIcon();
    void OnCommand(int id, int code);

    HWND m_window = nullptr;
    HICON m_icon;
    CFlashUpdateDlg* m_dialog = nullptr;
    CUiCallQueue* m_queue = nullptr;
};
