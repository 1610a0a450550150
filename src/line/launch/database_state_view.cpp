/*
 * Wraps another view and passes every call through unchanged. On each Refresh and at Finish it
 * also reads the forwarder's report and turns what changed into notices on the wrapped view. It
 * keeps the last problem, the last check text, whether the database was reached, and how many
 * refusals have been told, so each change is said only once.
 */
#include "line/launch/database_state_view.h"

#include <algorithm>

namespace {

// How often the view looks at the forwarder's state, which changes on its own thread.
constexpr int kLookMs = 1000;

// The tail of a notice; a negative count adds nothing. For example, 0 gives "; none waiting", 1
// gives "; 1 attempt waiting in the journal", and 5 gives "; 5 attempts waiting in the journal".
std::string Waiting(int64_t waiting) {
    if (waiting < 0) return "";
    if (waiting == 0) return "; none waiting";
    return "; " + std::to_string(waiting) + (waiting == 1 ? " attempt" : " attempts") +
           " waiting in the journal";
}

class CDatabaseStateView : public ILineView {
  public:
    CDatabaseStateView(std::unique_ptr<ILineView> view, const CDatabaseForwarder& forwarder,
                       std::string shown, size_t refusedTold)
        : m_view(std::move(view)),
          m_forwarder(forwarder),
          m_shown(std::move(shown)),
          m_refused(refusedTold) {}

    void SlotChanged(size_t index, bool stateChanged) override {
        m_view->SlotChanged(index, stateChanged);
    }
    void EventArrived(size_t index, int attempt, const Event& event) override {
        m_view->EventArrived(index, attempt, event);
    }
    int Refresh(double now) override {
        Look();
        const int wanted = m_view->Refresh(now);
        // The inner view's -1 (no wake wanted) becomes kLookMs so the forwarder is still read
        // every second. For example, an inner 250 stays 250 and an inner 4000 becomes 1000.
        return wanted < 0 ? kLookMs : std::min(wanted, kLookMs);
    }
    void Notice(const std::string& line) override { m_view->Notice(line); }
    void Resized() override { m_view->Resized(); }
    void LineHeld(const std::string& why) override { m_view->LineHeld(why); }
    void ScansWaiting(const std::vector<std::string>& shown) override {
        m_view->ScansWaiting(shown);
    }
    void Finish(double now) override {
        Look();
        m_view->Finish(now);
    }

  private:
    void Say(const std::string& text) {
        m_view->Notice("shared database " + m_shown + ": " + text);
    }

    void Look() {
        const ForwardingReport now = m_forwarder.Now();
        // A problem is told only when it differs from the last one, so a lasting failure is not
        // repeated on every look.
        if (!now.problem.empty() && now.problem != m_problem) {
            Say(now.problem + Waiting(now.waiting));
        } else if (now.problem.empty() && !now.reachedUtc.empty() &&
                   (!m_problem.empty() || !m_reached)) {
            // Said the first time the database is reached, and again when a problem clears.
            Say((m_reached ? "reached again at " : "reached at ") + now.reachedUtc +
                Waiting(now.waiting));
            m_reached = true;
        }
        m_problem = now.problem;
        // Only refusals beyond those already told are new. Starting from refusedTold skips the
        // ones named at launch; for example, refusedTold 2 with three refusals names only the
        // third.
        for (size_t i = m_refused; i < now.refused.size(); ++i) {
            Say("refused attempt " + now.refused[i].attemptId + " (" + now.refused[i].reason +
                "); it stays in the journal and is not sent again");
        }
        // max keeps the count from going back if a later report lists fewer refusals.
        m_refused = std::max(m_refused, now.refused.size());
        if (now.check != m_check) Say(now.check);
        m_check = now.check;
    }

    std::unique_ptr<ILineView> m_view;
    const CDatabaseForwarder& m_forwarder;
    std::string m_shown;
    std::string m_problem;
    std::string m_check;
    bool m_reached = false;
    size_t m_refused = 0;
};

}  // namespace

std::unique_ptr<ILineView> WithDatabaseState(std::unique_ptr<ILineView> view,
                                             const CDatabaseForwarder& forwarder,
                                             const std::string& shown, size_t refusedTold) {
    return std::make_unique<CDatabaseStateView>(std::move(view), forwarder, shown, refusedTold);
}
