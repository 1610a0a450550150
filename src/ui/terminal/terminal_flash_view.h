#pragma once
// The main dialog drawn on a terminal: caption, status, command, file, progress bar,
// version and button, with message boxes and the About box beneath it. On a terminal it
// is redrawn in place; on a pipe or a file it becomes sparse plain lines.

#include <string>
#include <vector>

#include "ui/about_dlg.h"
#include "ui/flash_update_view.h"
#include "ui/terminal/screen_region.h"

class CTerminalEvents;

class CTerminalFlashView : public IFlashUpdateView, public IAboutView {
  public:
    static constexpr const char* kDialogCaption = "Tarnwick Flash Update Utility";

    // events, when given, is how boxes wait for the person; without it nobody answers and
    // boxes are shown without waiting. interactive adds the key line.
    CTerminalFlashView(CTerminalDevice& out, CTerminalEvents* events, bool interactive);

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
    void ShowOutcome(const std::string& line) override;
    void SetRunProgress(const RunProgress& progress) override;
    void ShowHint(const std::string& text) override;
    void ShowAbout() override;
    void EndDialog(int result) override;

    void ShowAboutBox(const std::string& caption, const std::string& versionLine,
                      const std::string& noticeLine) override;

    // Plain lines even on a terminal, for one that other output shares.
    void DrawPlainLines();
    // A question below the button, empty for none; the main loop takes the answer.
    void SetPrompt(const std::string& question);
    // A line that stays below the button until it is replaced, empty for none.
    void SetNotice(const std::string& text);
    // Where the run stands, from what the view was shown, in the run's block numbering: "while
    // sending block 4 of 8 (device tag BL003:)", "while waiting for the device's next request"
    // once a request came, else "before the device's first request".
    std::string WhereTheRunStands() const;

    // Draws the dialog again.
    void Redraw();
    // Draws the dialog, and a box that is open, afresh after the terminal changed its size.
    void RedrawResized();

    bool Ended() const { return m_ended; }
    const std::string& ButtonText() const { return m_buttonText; }

  private:
    std::vector<std::string> DialogLines() const;
    // The run's device reported success while its box or its end is still awaited.
    bool KnownComplete() const;
    void ShowBox(std::vector<std::string> box);
    void PlainLine(const std::string& line);
    void PrintLine(const std::string& label, const std::string& value, std::string& last);

    CTerminalDevice& m_out;
    CScreenRegion m_region;
    CTerminalEvents* m_events;
    bool m_interactive;
    bool m_inPlace;

    std::string m_caption = kDialogCaption;
    std::string m_status;
    std::string m_command;
    std::string m_file;
    std::string m_version;
    int m_progress = 0;
    std::string m_runProgress;   // the whole run's progress line, empty before a run
    RunProgress m_lastProgress;  // what that line shows
    bool m_requestSeen = false;  // in the current run; the command text is cleared after each
    std::string m_buttonText = "Start";
    bool m_buttonEnabled = true;
    std::string m_prompt;
    std::string m_notice;
    std::string m_hint;                          // a silent device's, until it speaks
    static constexpr size_t kShownProblems = 5;  // the newest; older ones are only counted
    std::vector<std::string> m_problems;
    size_t m_problemsDropped = 0;
    static constexpr size_t kShownOutcomes = 4;  // the last run's reason and summary, and two more
    std::vector<std::string> m_outcomes;
    std::vector<std::vector<std::string>> m_boxes;  // open boxes, the newest last
    bool m_ended = false;

    // What plain-line mode has written last, so that only changes are written.
    std::string m_printedCaption;
    std::string m_printedStatus;
    std::string m_printedCommand;
    std::string m_printedFile;
    std::string m_printedVersion;
    int m_printedProgressStep = 0;
    RunProgress m_printedRunProgress;
};
