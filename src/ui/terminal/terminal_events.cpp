#include "ui/terminal/terminal_events.h"

#include "flash/ui_call_queue.h"
#include "platform/clock.h"
#include "platform/stop_signals.h"
#include "platform/terminal_device.h"
#include "platform/wait_readable.h"

namespace {

// How long a lone Escape waits for the rest of an arrow key's sequence.
constexpr int kEscapeSequenceWaitMs = 50;
// Where the queue offers no descriptor, it is looked at this often.
constexpr int kQueuePollMs = 10;
// Keys typed this soon after a box closed belong to the box (a second Enter), not to the
// window behind it.
constexpr int64_t kKeyGuardMs = 300;
constexpr uint32_t kSignalReady = 1u << 0;
constexpr uint32_t kCallsReady = 1u << 1;
constexpr uint32_t kKeysReady = 1u << 2;
constexpr uint32_t kResizeReady = 1u << 3;

}  // namespace

CTerminalEvents::CTerminalEvents(CTerminalDevice* keys, CStopSignals& signals, CUiCallQueue* queue)
    : m_keys(keys), m_signals(signals), m_queue(queue), m_keyFd(keys ? keys->InputFd() : -1) {
    if (m_queue != nullptr) m_queue->SetWakeHook([this] { m_callsQueued.Raise(); });
}

TerminalEvent CTerminalEvents::Next() {
    for (;;) {
        if (!m_typed.empty()) {
            const Key key = m_typed.front();
            m_typed.erase(m_typed.begin());
            if (SystemClock().NowMilliseconds() < m_keysIgnoredUntilMs) continue;
            return {TerminalEvent::Kind::Key, key};
        }
        const int wakeFd = m_queue != nullptr ? m_callsQueued.Fd() : -1;
        int timeoutMs = m_decoder.Pending() ? kEscapeSequenceWaitMs : -1;
        if (m_queue != nullptr && wakeFd < 0) timeoutMs = kQueuePollMs;
        const uint32_t ready =
            WaitForReadable({m_signals.Fd(), wakeFd, m_keyFd, m_resized.Fd()}, timeoutMs);
        if ((ready & kSignalReady) != 0 && m_signals.Arrived() && !m_signalled) {
            m_signalled = true;
            return {TerminalEvent::Kind::Signal};
        }
        if (m_queue != nullptr && ((ready & kCallsReady) != 0 || wakeFd < 0)) {
            // Reset before serving: a call queued meanwhile raises it again.
            m_callsQueued.Reset();
            if (m_queue->RunPending() > 0) return {TerminalEvent::Kind::CallsRun};
        }
        if ((ready & kResizeReady) != 0 && m_resized.Changed()) {
            return {TerminalEvent::Kind::Resized};
        }
        if (!TakeKeys(ready) && ready == 0) m_typed = m_decoder.Flush();
    }
}

bool CTerminalEvents::TakeKeys(uint32_t ready) {
    if ((ready & kKeysReady) == 0) return false;
    const std::string bytes = m_keys->ReadAvailable();
    // Readable without bytes: the terminal hung up, so no more keys will come.
    if (bytes.empty()) m_keyFd = -1;
    m_typed = m_decoder.Feed(bytes);
    return true;
}

void CTerminalEvents::WaitForConfirm(const std::function<void()>& onResize) {
    while (m_keyFd >= 0 && !m_signalled) {
        const TerminalEvent event = Next();
        if (event.kind == TerminalEvent::Kind::Resized && onResize) onResize();
        if (event.kind == TerminalEvent::Kind::Key &&
            (event.key.code == KeyCode::Enter || event.key.code == KeyCode::Escape)) {
            m_keysIgnoredUntilMs = SystemClock().NowMilliseconds() + kKeyGuardMs;
            return;
        }
    }
}
