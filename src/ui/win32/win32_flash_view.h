#pragma once
// The main flash dialog on Windows: template 102 run modally, its controls drawn for
// CFlashUpdateDlg, the person's commands and the worker's queued notifications fed back.
// Below the template's controls, as in the Qt window, three added lines: the whole run's
// progress, the last reason or summary, and a silent device's hint or why the port did not
// open.

#include <windows.h>

#include <string>
#include <vector>

#include "ui/flash_update_dlg.h"

class CWin32FlashView : public IFlashUpdateView {
  public:
    // The added lines' control ids.
    static constexpr int kRunProgressLine = 1020;
    static constexpr int kOutcomeLine = 1021;
    static constexpr int kBottomLine = 1022;

    // interactive: problems are shown in boxes as well as on standard error, and a run that
    // is going ends on Escape or the close box only once the person says so. Unattended, a
    // close request (the close box, or a parent's as taskkill sends) stops the run as a
    // console stop does.
    explicit CWin32FlashView(bool interactive);
    CWin32FlashView(const CWin32FlashView&) = delete;
    CWin32FlashView& operator=(const CWin32FlashView&) = delete;

    // Runs the dialog modally until it ends; queue's calls are run as they arrive.
    int Run(CFlashUpdateDlg& dialog, CUiCallQueue& queue);
    // Why the last Run could not create the dialog (no desktop to put it on, say); empty
    // when it opened.
    const std::string& WhyNotOpened() const { return m_whyNotOpened; }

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
    void ReportProblems(const std::vector<std::string>& texts) override;
    void SetPortProblem(const std::string& text) override;
    void ShowOutcome(const std::string& line) override;
    void ShowHint(const std::string& text) override;
    void SetRunProgress(const RunProgress& progress) override;
    void ShowAbout() override;
    void EndDialog(int result) override;

  private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void OnInitDialog();
    void AddAboutItem();
    void AddLines();
    void PaintIcon();
    void OnCommand(int id, int code);
    // Escape and the close box.
    void CancelAsked();
    void OnCloseRequest();
    void EndNow(int result);
    // Boxes still open would hold the dialog's end until somebody answers them.
    void CloseOpenBoxes();
    void ShowBottomLine();
    void SetLine(int id, const std::string& text);

    bool m_interactive;
    HWND m_window = nullptr;
    HICON m_icon;
    CFlashUpdateDlg* m_dialog = nullptr;
    CUiCallQueue* m_queue = nullptr;
    bool m_ended = false;
    std::string m_whyNotOpened;
    bool m_asking = false;
    std::string m_hint;
    std::string m_portProblem;
};
