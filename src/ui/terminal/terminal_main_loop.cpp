/*
 * Turns terminal events into the dialog's button actions. RunTerminalMainDialog initialises the
 * dialog and passes each key, batch of worker calls and size change to CMainLoop or the view. It
 * stops when the dialog ends or a stop signal arrives, then shuts the dialog down. CMainLoop keeps
 * at most one y/n question open: the next key answers it, and a run that ends meanwhile withdraws
 * it.
 */
#include "ui/terminal/terminal_main_loop.h"

#include <cctype>
#include <string>

#include "ui/flash_update_dlg.h"
#include "ui/terminal/terminal_events.h"
#include "ui/terminal/terminal_flash_view.h"

namespace {

constexpr const char* kStopQuestion = "Stop the run? y/n";

std::string QuitQuestion() { return std::string(CFlashUpdateDlg::kQuitQuestion) + " y/n"; }

// Lowercases character keys and gives '\0' for any other key, so the letter tests never match
// special keys.
char Letter(const Key& key) {
    if (key.code != KeyCode::Character) return '\0';
    return static_cast<char>(std::tolower(static_cast<unsigned char>(key.character)));
}

bool IsStartStopKey(const Key& key) {
    return key.code == KeyCode::Enter || Letter(key) == ' ' || Letter(key) == 's';
}

bool IsCancelKey(const Key& key) {
    return key.code == KeyCode::Escape || key.code == KeyCode::Interrupt || Letter(key) == 'q';
}

// Stopping or quitting during a run waits for a "y": a stray key must not end a flash.
class CMainLoop {
  public:
    CMainLoop(CFlashUpdateDlg& dialog, CTerminalFlashView& view) : m_dialog(dialog), m_view(view) {}

    void OnKey(const Key& key) {
        // Any key answers an open question; only y or Y means yes, and everything else, Enter
        // included, means no.
        if (m_asked != Question::None) return Answer(Letter(key) == 'y');
        if (IsStartStopKey(key)) {
            if (m_dialog.GetRunState() == RUN_RUNNING) return Ask(Question::Stop);
            // Starting from idle clears the notice left by a previous run's stop or signal.
            if (m_dialog.GetRunState() == RUN_IDLE) m_view.SetNotice("");
            m_dialog.OnStartStop();
        } else if (IsCancelKey(key)) {
            // Cancelling asks whenever the dialog reports a run going, which is tested more
            // broadly than the running state used for Stop.
            if (RunGoing()) return Ask(Question::Quit);
            m_dialog.OnCancel();
        } else if (Letter(key) == 'a') {
            m_dialog.OnAbout();
        }
    }

    // A question about a run that has ended meanwhile has nothing left to ask about.
    void OnCallsRun() {
        if (m_asked != Question::None && !RunGoing()) Ask(Question::None);
    }

    void OnSignal() {
        if (RunGoing()) m_view.SetNotice("Run stopped by a signal " + m_view.WhereTheRunStands());
    }

  private:
    enum class Question { None, Stop, Quit };

    bool RunGoing() const { return m_dialog.RunGoing(); }

    // Question::None clears the prompt.
    void Ask(Question question) {
        m_asked = question;
        m_view.SetPrompt(question == Question::Stop   ? kStopQuestion
                         : question == Question::Quit ? QuitQuestion()
                                                      : "");
    }

    void Answer(bool yes) {
        const Question asked = m_asked;
        // The question is cleared before acting. A yes to Stop acts only if the run is still
        // running when the answer comes.
        Ask(Question::None);
        if (!yes) return;
        if (asked == Question::Stop && m_dialog.GetRunState() == RUN_RUNNING) {
            m_view.SetNotice("Run stopped " + m_view.WhereTheRunStands());
            m_dialog.OnStartStop();
        } else if (asked == Question::Quit) {
            if (RunGoing()) m_view.SetNotice("Run cancelled " + m_view.WhereTheRunStands());
            m_dialog.OnCancel();
        }
    }

    CFlashUpdateDlg& m_dialog;
    CTerminalFlashView& m_view;
    Question m_asked = Question::None;
};

}  // namespace

void RunTerminalMainDialog(CFlashUpdateDlg& dialog, CTerminalFlashView& view,
                           CTerminalEvents& events) {
    dialog.OnInitDialog();
    CMainLoop loop(dialog, view);
    // A Signal event needs no branch here: Signalled becomes true and the loop condition ends the
    // loop.
    while (!view.Ended() && !events.Signalled()) {
        const TerminalEvent event = events.Next();
        if (event.kind == TerminalEvent::Kind::Key) loop.OnKey(event.key);
        if (event.kind == TerminalEvent::Kind::CallsRun) loop.OnCallsRun();
        if (event.kind == TerminalEvent::Kind::Resized) view.RedrawResized();
    }
    // The notice is set before ShutDown, so it is on screen while the run is stopped.
    if (events.Signalled()) loop.OnSignal();
    dialog.ShutDown();
}
