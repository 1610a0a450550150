#pragma once
// What the terminal front end waits for: keys from the person, the worker's queued calls,
// the stop signals and changes of the terminal's size, all in one wait. One at a time.

#include <cstdint>
#include <functional>

#include "platform/resize_signal.h"
#include "platform/wake_signal.h"
#include "ui/terminal/key_decoder.h"

class CTerminalDevice;
class CStopSignals;
class CUiCallQueue;

struct TerminalEvent {
    enum class Kind { Key, CallsRun, Signal, Resized };
    Kind kind;
    Key key{KeyCode::Character};
};

class CTerminalEvents {
  public:
    // keys may be null (nobody types); queue may be null (no worker yet). The queue's wake
    // hook is pointed at this object's wait.
    CTerminalEvents(CTerminalDevice* keys, CStopSignals& signals, CUiCallQueue* queue);
    CTerminalEvents(const CTerminalEvents&) = delete;
    CTerminalEvents& operator=(const CTerminalEvents&) = delete;
    bool ReadsKeys() const { return m_keyFd >= 0; }

    // The next key, signal or change of size; the worker's queued calls are run meanwhile, and
    // after each batch CallsRun comes back so that the caller can look at what they changed.
    TerminalEvent Next();
    // True once a stop signal has arrived; it stays true.
    bool Signalled() const { return m_signalled; }
    // Modal wait for Enter (or Escape), serving the worker meanwhile; a stop signal or a
    // terminal without keys ends it at once. Keys typed in a short moment after it are
    // dropped. onResize, when given, is called for each change of the terminal's size (the box
    // and what is behind it are drawn again).
    void WaitForConfirm(const std::function<void()>& onResize = nullptr);

  private:
    bool TakeKeys(uint32_t ready);

    CTerminalDevice* m_keys;
    CStopSignals& m_signals;
    CUiCallQueue* m_queue;
    CWakeSignal m_callsQueued;
    CResizeSignal m_resized;
    int m_keyFd;
    CKeyDecoder m_decoder;
    std::vector<Key> m_typed;
    bool m_signalled = false;
    int64_t m_keysIgnoredUntilMs = 0;  // on the system's monotonic clock
};
