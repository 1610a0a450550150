#include "flash/ui_call_queue.h"

CUiCallQueue::CUiCallQueue() : m_uiThread(std::this_thread::get_id()) {}

void CUiCallQueue::Send(std::function<void()> call) {
    // The UI thread would wait for itself; it runs its own calls at once.
    if (std::this_thread::get_id() == m_uiThread) {
        call();
        return;
    }
    PendingCall pending{std::move(call)};
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(&pending);
        m_queued.notify_all();
    }
    // Outside the lock: a hook may take locks of its own loop.
    if (m_wakeHook) m_wakeHook();
    std::unique_lock lock(m_mutex);
    m_finished.wait(lock, [&] { return pending.done; });
}

CUiCallQueue::PendingCall* CUiCallQueue::TakeNext() {
    std::lock_guard lock(m_mutex);
    if (m_calls.empty()) return nullptr;
    PendingCall* next = m_calls.front();
    m_calls.pop_front();
    return next;
}

void CUiCallQueue::MarkDone(PendingCall& pending) {
    std::lock_guard lock(m_mutex);
    pending.done = true;
    m_finished.notify_all();
}

int CUiCallQueue::RunPending() {
    int ran = 0;
    while (PendingCall* pending = TakeNext()) {
        // The sender must be released even when its call throws.
        struct Release {
            CUiCallQueue& queue;
            PendingCall& pending;
            ~Release() { queue.MarkDone(pending); }
        } release{*this, *pending};
        pending->call();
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
        if (done()) return;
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
