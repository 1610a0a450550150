#pragma once
// How the worker's notifications cross to the user-interface thread: in the order they were
// made, each one either awaited (Send) or left to run (Post).

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// The worker calls Send, which returns only after the UI thread has run the call (and so
// every call queued before it), or Post, which returns at once. The UI thread's loop learns
// of queued calls through the wake hook and serves them with RunPending; while it waits for
// something in particular (a worker's end) it serves with ServeUntil.
class CUiCallQueue {
  public:
    // The constructing thread is taken as the UI thread.
    CUiCallQueue();
    CUiCallQueue(const CUiCallQueue&) = delete;
    CUiCallQueue& operator=(const CUiCallQueue&) = delete;

    // Called on the sending thread when a call is queued behind none, so that the UI loop
    // wakes (an event descriptor for a poll loop, a posted event for a toolkit's loop); the
    // loop then serves until the queue is empty. Set it before any worker sends.
    void SetWakeHook(std::function<void()> hook) { m_wakeHook = std::move(hook); }

    void Send(std::function<void()> call);  // worker side; blocks until run
    // Worker side: queues the call and returns; it must own what it uses.
    void Post(std::function<void()> call);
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
    struct QueuedCall {
        std::function<void()> call;
        bool* done = nullptr;  // the sender's, when it waits for the call
    };

    void Queue(QueuedCall queued);
    std::optional<QueuedCall> TakeNext();
    void MarkDone(bool* done);

    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::condition_variable m_finished;
    std::deque<QueuedCall> m_calls;
    uint64_t m_wakes = 0;
    std::function<void()> m_wakeHook;
    std::thread::id m_uiThread;
};
