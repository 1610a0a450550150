// Console control events (Ctrl+C, Ctrl+Break, the console closing, log-off, shut-down) are
// this system's stop signals. The handler runs on a thread of its own: it records the
// arrival and calls the hook, which wakes the user-interface thread. For the events after
// which the system ends the process once the handler returns, it gives the program time
// to stop the run and close the port first.
#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>

#include "platform/stop_signals.h"
#include "platform/win32/stop_hook_win32.h"

namespace {

constexpr DWORD kGraceForShutdownMs = 4500;  // the system's own limit is about 5 s

std::atomic<bool> g_arrived{false};
// Set with each stop, so that a pause can end early; manual reset, it stays set.
HANDLE g_arrivedEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
std::mutex g_hookMutex;
std::function<void()> g_hook;

BOOL WINAPI OnConsoleControl(DWORD event) {
    g_arrived = true;
    SetEvent(g_arrivedEvent);
    {
        std::lock_guard lock(g_hookMutex);
        if (g_hook) g_hook();
    }
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        Sleep(kGraceForShutdownMs);  // the process normally ends before this runs out
    }
    return TRUE;
}

}  // namespace

void SetStopSignalHook(std::function<void()> hook) {
    std::lock_guard lock(g_hookMutex);
    g_hook = std::move(hook);
}

void RaiseStopSignal() { OnConsoleControl(CTRL_C_EVENT); }

CStopSignals::CStopSignals() {
    g_arrived = false;
    ResetEvent(g_arrivedEvent);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

CStopSignals::~CStopSignals() {
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    SetStopSignalHook(nullptr);
}

int CStopSignals::Fd() const { return -1; }

bool CStopSignals::Arrived() { return g_arrived.load(); }

bool CStopSignals::WaitMilliseconds(int timeoutMs) {
    if (timeoutMs > 0 && !g_arrived) {
        WaitForSingleObject(g_arrivedEvent, static_cast<DWORD>(timeoutMs));
    }
    return g_arrived.load();
}
