#pragma once
// SIGINT, SIGTERM and SIGHUP turned into a readable descriptor, so that the front end can
// end a run in order (stop it, wait for it, close the port) instead of dying mid-transfer.

class CStopSignals {
  public:
    // Catches the three signals until destroyed; the previous handling then comes back.
    CStopSignals();
    ~CStopSignals();
    CStopSignals(const CStopSignals&) = delete;
    CStopSignals& operator=(const CStopSignals&) = delete;

    // Readable once one of the signals has arrived.
    int Fd() const;
    // True when a signal has arrived (it stays true).
    bool Arrived();
    // Sleeps timeoutMs, or less when a signal arrives meanwhile; true when one has arrived.
    bool WaitMilliseconds(int timeoutMs);
};
