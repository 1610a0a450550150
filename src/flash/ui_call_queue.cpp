#include "flash/ui_call_queue.h"

CUiCallQueue::CUiCallQueue() : m_uiThread(std::this_thread::get_id()) {}

void CUiCallQueue::Send(std::function<void()> call) {
    // The UI thread would wait for itself; it runs its own calls at once.
    if (std::this_thread::get_id() == m_uiThread) {
        call();
        return;
    }
    PendingCall pending{std::move(call)};
    std::unique_lock lock(m_mutex);
    m_calls.push_back(&pending);
    m_wake.Raise();
    if (m_wakeHook) m_wakeHook();
    m_queued.notify_all();
    m_finished.wait(lock, [&] { return pending.done; });
}

CUiCallQueue::PendingCall* CUiCallQueue::TakeNext() {
    std::lock_guard lock(m_mutex);
    if (m_calls.empty()) {
        m_wake.Reset();
        return nullptr;
    }
    PendingCall* next = m_calls.front();
    m_calls.pop_front();
    if (m_calls.empty()) m_wake.Reset();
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

int CUiCallQueue::WakeFd() const { return m_wake.Fd(); }

void CUiCallQueue::SetWakeHook(std::function<void()> hook) {
    std::lock_guard lock(m_mutex);
    m_wakeHook = std::move(hook);
}
