#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/wake_signal.h"

// The worker calls Send, which returns only after the UI thread has run the call.
// The UI thread's loop calls RunPending (or WaitAndRun) to serve them in order.
class CUiCallQueue {
  public:
    // The constructing thread is taken as the UI thread.
    CUiCallQueue();
    CUiCallQueue(const CUiCallQueue&) = delete;
    CUiCallQueue& operator=(const CUiCallQueue&) = delete;

    void Send(std::function<void()> call);  // worker side; blocks until run
    // UI side: runs every queued call; returns how many ran.
    int RunPending();
    // UI side: waits up to timeout for a call, then runs what is queued.
    int WaitAndRun(std::chrono::milliseconds timeout);
    // UI side: a file descriptor that becomes readable when a call is queued
    // (lets a terminal loop poll keys and calls together); -1 where unsupported.
    int WakeFd() const;

  private:
    struct PendingCall {
        std::function<void()> call;
        bool done = false;
    };

    PendingCall* TakeNext();
    void MarkDone(PendingCall& pending);

    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::condition_variable m_finished;
    std::deque<PendingCall*> m_calls;
    CWakeSignal m_wake;
    std::thread::id m_uiThread;
};
