/*
 * Plays the queued steps from a timer that checks the front step every 10 ms: a ready step's
 * action is posted to the event loop and the wait clock restarts, while an overdue step records a
 * failure and raises SIGTERM.
 */
#include "session_script.h"

#include <csignal>

namespace {

constexpr int kPollMs = 10;

}  // namespace

CSessionScript::CSessionScript(int stepTimeoutMs) : m_timeoutMs(stepTimeoutMs) {
    connect(&m_timer, &QTimer::timeout, this, &CSessionScript::Poll);
    m_timer.start(kPollMs);
    m_waiting.start();
}

CSessionScript& CSessionScript::Then(const QString& what, Ready ready, Act act) {
    m_steps.push_back({what, std::move(ready), std::move(act)});
    return *this;
}

QString CSessionScript::Failure() const {
    if (!m_failure.isEmpty()) return m_failure;
    if (!m_steps.empty()) return "the session ended before: " + m_steps.front().what;
    return {};
}

void CSessionScript::Poll() {
    // Once a failure is set, polling does nothing more, so Failure() keeps naming the first step
    // that timed out.
    if (m_steps.empty() || !m_failure.isEmpty()) return;
    Step& step = m_steps.front();
    if (step.ready()) {
        if (step.act) QMetaObject::invokeMethod(this, step.act, Qt::QueuedConnection);
        m_steps.pop_front();
        m_waiting.restart();
    } else if (m_waiting.elapsed() > m_timeoutMs) {
        m_failure = "timed out waiting for: " + step.what;
        std::raise(SIGTERM);  // the session's stop signals end whatever is open
    }
}
