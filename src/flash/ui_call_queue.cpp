#include "flash/ui_call_queue.h"

CUiCallQueue::CUiCallQueue() : m_uiThread(std::this_thread::get_id()) {}

void CUiCallQueue::Queue(QueuedCall queued) {
    bool first = false;
    {
        std::lock_guard lock(m_mutex);
        first = m_calls.empty();
        m_calls.push_back(std::move(queued));
        m_queued.notify_all();
    }
    // Outside the lock: a hook may take locks of its own loop. Behind another call the loop
    // is already woken, and it serves until the queue is empty.
    if (first && m_wakeHook) m_wakeHook();
}

void CUiCallQueue::Send(std::function<void()> call) {
    // The UI thread would wait for itself; it runs its own calls at once.
    if (std::this_thread::get_id() == m_uiThread) {
        call();
        return;
    }
    bool done = false;
    Queue({std::move(call), &done});
    std::unique_lock lock(m_mutex);
    m_finished.wait(lock, [&] { return done; });
}

void CUiCallQueue::Post(std::function<void()> call) {
    if (std::this_thread::get_id() == m_uiThread) {
        call();
        return;
    }
    Queue({std::move(call), nullptr});
}

std::optional<CUiCallQueue::QueuedCall> CUiCallQueue::TakeNext() {
    std::lock_guard lock(m_mutex);
    if (m_calls.empty()) return std::nullopt;
    QueuedCall next = std::move(m_calls.front());
    m_calls.pop_front();
    return next;
}

void CUiCallQueue::MarkDone(bool* done) {
    if (done == nullptr) return;
    std::lock_guard lock(m_mutex);
    *done = true;
    m_finished.notify_all();
}

int CUiCallQueue::RunPending() {
    int ran = 0;
    while (std::optional<QueuedCall> next = TakeNext()) {
        // The sender must be released even when its call throws.
        struct Release {
            CUiCallQueue& queue;
            bool* done;
            ~Release() { queue.MarkDone(done); }
        } release{*this, next->done};
        next->call();
        ++ran;
    }
    return ran;
}

int CUiCallQueue::WaitAndRun(std::chrono::milliseconds timeout) {
    {
        std::unique_lock lock(m_mutex);
        m_queued.wait_for(lock, timeout, [&] { return !m_calls.empty(); });
    }
    return RunPending();
}

void CUiCallQueue::ServeUntil(const std::function<bool()>& done) {
    for (;;) {
        uint64_t wakesSeen = 0;
        {
            std::lock_guard lock(m_mutex);
            wakesSeen = m_wakes;
        }
        RunPending();
        if (done()) {
            // What was posted before the end came is shown too.
            RunPending();
            return;
        }
        std::unique_lock lock(m_mutex);
        // A Wake between the look at done() and this wait is not lost: it moved m_wakes.
        m_queued.wait(lock, [&] { return !m_calls.empty() || m_wakes != wakesSeen; });
    }
}

void CUiCallQueue::Wake() {
    std::lock_guard lock(m_mutex);
    ++m_wakes;
    m_queued.notify_all();
}
