#include "platform/win32/handle_writer.h"

#include <chrono>
#include <thread>

namespace {

void WriteAll(HANDLE handle, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        DWORD written = 0;
        if (!WriteFile(handle, text.data() + done, static_cast<DWORD>(text.size() - done), &written,
                       nullptr) ||
            written == 0) {
            return;  // a reader that went away costs the text
        }
        done += written;
    }
}

}  // namespace

CHandleWriter::CHandleWriter() {
    // Detached: it may be stuck in a write when the program ends.
    std::thread([this] { Serve(); }).detach();
}

bool CHandleWriter::Write(HANDLE handle, std::string text, DWORD timeoutMs) {
    std::unique_lock lock(m_mutex);
    if (m_busy) return false;  // the last write is still stuck
    m_pending = std::move(text);
    m_handle = handle;
    m_busy = true;
    m_changed.notify_all();
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !m_busy; });
}

void CHandleWriter::Serve() {
    for (;;) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_busy; });
        const std::string text = std::move(m_pending);
        const HANDLE handle = m_handle;
        lock.unlock();
        if (handle != INVALID_HANDLE_VALUE && handle != nullptr) WriteAll(handle, text);
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}
