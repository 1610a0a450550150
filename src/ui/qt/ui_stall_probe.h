#pragma once
// A measurement for the benchmarks: how long the interface thread went without serving its
// events. A timer asks to be woken every few milliseconds and records how late each wake-up
// came; at the end the longest delay goes to standard error. Off unless the environment
// variable ORVANE_UI_STALL_PROBE is "1", because it wakes the thread on a timer.

#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>

class CUiStallProbe : public QObject {
  public:
    static std::unique_ptr<CUiStallProbe> FromEnvironment();

    CUiStallProbe();
    // Writes "ui_longest_stall_us=<n>" on standard error.
    ~CUiStallProbe() override;

  private:
    void OnWake();

    QTimer m_timer;
    std::chrono::steady_clock::time_point m_last;
    std::chrono::microseconds m_longest{0};
    long m_wakes = 0;
};
