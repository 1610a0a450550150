#include "ui/terminal/unattended_front_end.h"

#include <cstdio>

#include "app/exit_code.h"
#include "app/flash_utility_app.h"
#include "flash/ui_call_queue.h"
#include "ui/flash_update_dlg.h"
#include "ui/terminal/terminal_events.h"

namespace {

constexpr const char* kNeedsNoninteractive =
    ": ORVANE_UI=none shows no dialogs; add noninteractive, or choose another front end\n";
constexpr const char* kNeedsPort =
    ": ORVANE_UI=none cannot ask for a port; give it on the command line "
    "(port=<device> or c=<n>)\n";

void EndUnasked(CFlashUtilityApp& app, const char* why) {
    std::fputs((app.AppName() + why).c_str(), stderr);
    std::fflush(stderr);
    app.SetExitCode(EXIT_NO_TERMINAL, 0);
}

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
        std::fputs((text + "\n").c_str(), stderr);
        std::fflush(stderr);
    }
    void ShowOutcome(const std::string& line) override { ReportProblem(line); }
    void SetRunProgress(const RunProgress&) override {}
    void ShowAbout() override {}
    void EndDialog(int) override { m_ended = true; }

    bool Ended() const { return m_ended; }

  private:
    std::string m_caption;
    bool m_ended = false;
};

}  // namespace

void RunUnattendedFrontEnd(CFlashUtilityApp& app) {
    if (app.IsInteractive()) return EndUnasked(app, kNeedsNoninteractive);
    const std::string& port = app.CommandLine().GetPort();
    if (port.empty()) return EndUnasked(app, kNeedsPort);

    CUiCallQueue queue;
    CTerminalEvents events(nullptr, app.StopSignals(), &queue);
    CSilentFlashView view;
    CFlashUpdateDlg dialog(port, app, view, queue);
    dialog.OnInitDialog();
    while (!view.Ended() && !events.Signalled()) events.Next();
    dialog.ShutDown();
}
