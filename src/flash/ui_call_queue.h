#pragma once
// How the worker's synchronous notifications cross to the user-interface thread.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// The worker calls Send, which returns only after the UI thread has run the call. The UI
// thread's loop learns of a queued call through the wake hook and serves it with RunPending;
// while it waits for something in particular (a worker's end) it serves with ServeUntil.
class CUiCallQueue {
  public:
    // The constructing thread is taken as the UI thread.
    CUiCallQueue();
    CUiCallQueue(const CUiCallQueue&) = delete;
    CUiCallQueue& operator=(const CUiCallQueue&) = delete;

    // Called on the sending thread each time a call is queued, so that the UI loop wakes
    // (an event descriptor for a poll loop, a posted event for a toolkit's loop). Set it
    // before any worker sends.
    void SetWakeHook(std::function<void()> hook) { m_wakeHook = std::move(hook); }

    void Send(std::function<void()> call);  // worker side; blocks until run
    // UI side: runs every queued call; returns how many ran.
    int RunPending();
    // UI side: waits up to timeout for a call, then runs what is queued.
    int WaitAndRun(std::chrono::milliseconds timeout);
    // UI side: serves calls until done() holds. done is looked at again after each call and
    // after each Wake, never on a timer.
    void ServeUntil(const std::function<bool()>& done);
    // Any thread: makes a waiting ServeUntil look at its condition again.
    void Wake();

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
    uint64_t m_wakes = 0;
    std::function<void()> m_wakeHook;
    std::thread::id m_uiThread;
};
