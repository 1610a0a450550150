// Log text goes to the system handle behind standard output (the parent's pipe or the
// console), with the text stream's line ends. A pipe whose reader takes nothing blocks its
// writer, so the writing happens on a thread of its own and the caller waits for it only a
// bounded time; while a write is stuck, later text is dropped.
#include <io.h>
#include <windows.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "platform/log_output.h"

namespace {

constexpr DWORD kLogStallTimeoutMs = 1000;

HANDLE StdoutHandle() {
    const int fd = _fileno(stdout);
    return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// "\n" becomes "\r\n", as a text stream writes it.
std::string WithLineEnds(std::string_view text) {
    std::string converted;
    converted.reserve(text.size() + 8);
    for (const char c : text) {
        if (c == '\n') converted += '\r';
        converted += c;
    }
    return converted;
}

void WriteAll(HANDLE handle, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        DWORD written = 0;
        if (!WriteFile(handle, text.data() + done, static_cast<DWORD>(text.size() - done), &written,
                       nullptr) ||
            written == 0) {
            return;  // a reader that went away costs the line
        }
        done += written;
    }
}

class CLogWriter {
  public:
    CLogWriter() {
        std::thread([this] { Serve(); }).detach();
    }

    // False when the text was dropped or did not leave within the time.
    bool Write(std::string_view text, DWORD timeoutMs) {
        std::unique_lock lock(m_mutex);
        if (m_busy) return false;  // the last write is still stuck
        m_pending = WithLineEnds(text);
        m_handle = StdoutHandle();
        m_busy = true;
        m_changed.notify_all();
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return !m_busy; });
    }

  private:
    void Serve() {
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

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_pending;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    bool m_busy = false;
};

std::mutex g_writing;    // the two threads' lines do not interleave
bool g_stalled = false;  // guarded by g_writing

}  // namespace

void WriteLogOutput(std::string_view text) {
    static CLogWriter writer;
    const std::lock_guard lock(g_writing);
    if (!writer.Write(text, g_stalled ? 0 : kLogStallTimeoutMs)) g_stalled = true;
}
