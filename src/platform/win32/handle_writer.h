#pragma once
// Writes to a handle that someone else drains (a pipe, a console) without waiting for them
// for long: a pipe whose reader takes nothing blocks its writer, so the writing happens on a
// thread of its own and the caller waits for it only a bounded time. While a write is stuck,
// later text is dropped.

#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <string>

class CHandleWriter {
  public:
    CHandleWriter();
    CHandleWriter(const CHandleWriter&) = delete;
    CHandleWriter& operator=(const CHandleWriter&) = delete;

    // False when the text was dropped or did not leave within timeoutMs.
    bool Write(HANDLE handle, std::string text, DWORD timeoutMs);

  private:
    void Serve();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_pending;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    bool m_busy = false;
};
