#pragma once

// A file descriptor that a poll() loop can watch: readable after Raise, until Reset.
// Lets the user-interface loop wait for keys and queued calls together; -1 where unsupported.
class CWakeSignal {
  public:
    CWakeSignal();
    ~CWakeSignal();
    CWakeSignal(const CWakeSignal&) = delete;
    CWakeSignal& operator=(const CWakeSignal&) = delete;

    void Raise();
    void Reset();
    int Fd() const { return m_fd; }

  private:
    int m_fd = -1;
};
