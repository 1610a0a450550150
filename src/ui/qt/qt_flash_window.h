#pragma once
// The main flash window: status, request, file, progress, version and the Start/Stop button,
// drawn as the main dialog's logic says, and below the template two added lines: the whole
// run's progress, the last reason or summary, and a silent device's hint or why the port did
// not open. Clicks and keys go to the logic; nothing here
// knows of ports or runs. The About entry is in the window's context menu and on F1.

#include <QDialog>
#include <string>
#include <vector>

#include "ui/about_dlg.h"
#include "ui/flash_update_view.h"
#include "ui/qt/qt_dialog_layout.h"

class CFlashUpdateDlg;
class QAction;
class QLabel;
class QProgressBar;
class QPushButton;

class CQtFlashWindow : public QDialog, public IFlashUpdateView, public IAboutView {
  public:
    // interactive: problems are shown in boxes as well as on standard error. aboutItem: the
    // About entry's text; an empty one adds neither the entry nor its key.
    explicit CQtFlashWindow(bool interactive, const std::string& aboutItem = CAboutDlg::kMenuItem);

    // Initialises the dialog (which may end it at once), then runs the modal loop until it
    // ends; returns the dialog's result.
    int Run(CFlashUpdateDlg& dialog);
    // Ends the window whatever the run's mode, as a stop signal does; menus and boxes still
    // open close.
    void EndNow();

    const CQtDialogLayout& Layout() const { return m_layout; }
    QPushButton* StartStopButton() const { return m_button; }
    QLabel* RunProgressLine() const { return m_runProgress; }
    QLabel* OutcomeLine() const { return m_outcome; }
    QLabel* PortLine() const { return m_portLine; }
    QAction* AboutAction() const { return m_about; }  // null without an entry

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
    void SetRunProgress(const RunProgress& progress) override;
    void ShowHint(const std::string& text) override;
    // The folder chosen at the start, shown on the bottom line when nothing else is.
    void SetWorkFolder(const std::string& folder);
    void ShowAbout() override;
    void EndDialog(int result) override;

    void ShowAboutBox(const std::string& caption, const std::string& versionLine,
                      const std::string& noticeLine) override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;  // Escape

  private:
    void CloseOpenBoxes();
    // Escape and the close box: a run that is going ends only when the person says so.
    void CancelAsked();
    // The bottom line: a silent device's hint, else why the port did not open, else the
    // folder chosen at the start.
    void ShowBottomLine();

    CQtDialogLayout m_layout;
    QLabel* m_status;
    QLabel* m_command;
    QLabel* m_file;
    QLabel* m_version;
    QProgressBar* m_progress;
    QPushButton* m_button;
    QLabel* m_runProgress;
    QLabel* m_outcome;
    QLabel* m_portLine;
    QAction* m_about = nullptr;
    bool m_interactive;
    CFlashUpdateDlg* m_dialog = nullptr;
    bool m_ended = false;
    bool m_asking = false;
    std::string m_hint;
    std::string m_portProblem;
    std::string m_workFolderLine;
    int m_result = 0;
};
