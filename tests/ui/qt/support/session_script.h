#pragma once
// Steps played against the windows while a session runs in the same thread: each step waits
// until what it needs is on screen, then acts. The action is posted, so an action that opens
// a modal window does not hold up the steps after it. A step that waits too long fails the
// script and ends the session with a stop signal, so a fault shows as a failure, not a hang.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>

class CSessionScript : public QObject {
  public:
    using Ready = std::function<bool()>;
    using Act = std::function<void()>;

    explicit CSessionScript(int stepTimeoutMs = 20000);

    // Waits for ready(), then posts act.
    CSessionScript& Then(const QString& what, Ready ready, Act act = {});

    bool Finished() const { return m_steps.empty(); }
    // Empty when every step came in time; otherwise the first one that did not, and why.
    QString Failure() const;

  private:
    struct Step {
        QString what;
        Ready ready;
        Act act;
    };
    void Poll();

    std::deque<Step> m_steps;
    QTimer m_timer;
    QElapsedTimer m_waiting;
    int m_timeoutMs;
    QString m_failure;
};
