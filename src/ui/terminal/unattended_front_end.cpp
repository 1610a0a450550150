/*
 * Runs the shared front end with views that draw nothing. RunUnattendedFrontEnd hands
 * CUnattendedViews to RunFrontEnd; these views reject an interactive app and offer no search and
 * no port selection. Their main window is a CSilentMainWindow, which initialises the dialog and
 * then serves queued calls through CTerminalEvents until the view's EndDialog sets its flag or a
 * stop signal arrives. CSilentFlashView drops every display call and keeps only the caption, so
 * GetCaption returns the last one set. Problems and outcome lines go to standard error.
 */
#include "ui/terminal/unattended_front_end.h"

#include <cstdio>
#include <memory>

#include "flash/flash_app.h"
#include "ui/flash_update_dlg.h"
#include "ui/front_end.h"
#include "ui/terminal/terminal_events.h"

namespace {

// Returned by WhyUnusable only when the app is interactive, since nobody could answer a question
// here.
constexpr const char* kNeedsNoninteractive =
    "ORVANE_UI=none shows no dialogs; add noninteractive, or choose another front end";
constexpr const char* kNeedsPort =
    "ORVANE_UI=none cannot ask for a port; give it on the command line "
    "(port=<device> or c=<n>)";

// Keeps the caption for the worker's questions and ends when told; shows nothing.
class CSilentFlashView : public IFlashUpdateView {
  public:
    void ShowTexts(const std::string&, const std::string&, const std::string&,
                   const std::string&) override {}
    void SetProgress(int) override {}
    void SetButtonText(const std::string&) override {}
    void DisableButton() override {}
    void SetCaption(const std::string& caption) override { m_caption = caption; }
    std::string GetCaption() override { return m_caption; }
    void ShowMessageBox(const std::string&, const std::string&, MessageKind) override {}
    void ReportProblem(const std::string& text) override {
        // Each text becomes its own line and is flushed at once, so standard error holds it even
        // if the process ends right after.
        std::fputs((text + "\n").c_str(), stderr);
        std::fflush(stderr);
    }
    // Outcome lines share the problem path, so standard error is the only place they appear.
    void ShowOutcome(const std::string& line) override { ReportProblem(line); }
    void SetRunProgress(const RunProgress&) override {}
    void ShowAbout() override {}
    // Only sets the flag; the loop in CSilentMainWindow::Run tests it before each further Next
    // call and then returns.
    void EndDialog(int) override { m_ended = true; }

    bool Ended() const { return m_ended; }

  private:
    std::string m_caption;
    bool m_ended = false;
};

// Serves the worker's calls until the dialog ends or a stop signal arrives.
class CSilentMainWindow : public IMainWindow {
  public:
    CSilentMainWindow(CStopSignals& signals, CUiCallQueue& queue)
        : m_events(nullptr, signals, &queue) {}

    IFlashUpdateView& View() override { return m_view; }

    void Run(CFlashUpdateDlg& dialog) override {
        // The dialog starts first, so work it begins can queue calls; Next, given the queue
        // through m_events, serves them until the view has ended or a signal arrives.
        dialog.OnInitDialog();
        while (!m_view.Ended() && !m_events.Signalled()) m_events.Next();
    }

  private:
    CTerminalEvents m_events;
    CSilentFlashView m_view;
};

// Asks nothing: neither a search (the run is not interactive) nor a selection.
class CUnattendedViews : public IFrontEndViews {
  public:
    CUnattendedViews(const IFlashApp& app, CStopSignals& stopSignals)
        : m_app(app), m_stopSignals(stopSignals) {}

    std::string WhyUnusable() const override {
        return m_app.IsInteractive() ? kNeedsNoninteractive : "";
    }
    // Leaves the port text unchanged because no search is made.
    void SearchForDevice(std::string&) override {}
    std::string WhyNoPortSelection() const override { return kNeedsPort; }
    // No view exists; WhyNoPortSelection already tells the caller that a command-line port is
    // required.
    std::unique_ptr<IPortSelectView> PortSelectView(const CPortSelectDlg&) override {
        return nullptr;
    }
    std::unique_ptr<IMainWindow> MainWindow(CUiCallQueue& queue) override {
        return std::make_unique<CSilentMainWindow>(m_stopSignals, queue);
    }

  private:
    const IFlashApp& m_app;
    CStopSignals& m_stopSignals;
};

}  // namespace

void RunUnattendedFrontEnd(IFlashApp& app, const std::string& commandLinePort,
                           CStopSignals& stopSignals) {
    CUnattendedViews views(app, stopSignals);
    RunFrontEnd(app, commandLinePort, stopSignals, views);
}
