#pragma once
// A scripted line in front of an XMODEM engine (sender or receiver), on a clock of whole
// seconds: what driving either engine has in common.

#include <cstdint>
#include <functional>
#include <optional>

#include "fuzz_script.h"
#include "link/link_status.h"
#include "link/xmodem_engine.h"

class CEngineLine {
  public:
    explicit CEngineLine(CFuzzScript& script) : m_script(script) {}

    int64_t Now() const { return m_now; }

    // The engine's write went out, or failed when the script said so.
    XmodemStep Written(IXmodemEngine& engine) {
        const LinkStatus result = m_writeFails ? LINK_WRITE_ERROR : LINK_OK;
        m_writeFails = false;
        return engine.OnWritten(result, m_now);
    }

    // What the engine waiting to read hears next: a failed read, a byte, a silence or, once
    // the script is used up, quiet. An event that only sets up a failure or asks to cancel
    // leaves the step as it was.
    XmodemStep Heard(IXmodemEngine& engine, const XmodemStep& waiting,
                     const std::function<void()>& cancel) {
        if (m_readFails) {
            m_readFails = false;
            return engine.OnReadFailed(LINK_READ_ERROR, m_now);
        }
        const std::optional<FuzzEvent> event = m_script.Next();
        if (!event) return engine.OnIdle(++m_now);
        switch (event->kind) {
            case FuzzEvent::Kind::Byte:
                return engine.OnByte(event->value, m_now);
            case FuzzEvent::Kind::Silence:
                m_now += event->value;
                return engine.OnIdle(m_now);
            case FuzzEvent::Kind::ReadFails:
                m_readFails = true;
                break;
            case FuzzEvent::Kind::WriteFails:
                m_writeFails = true;
                break;
            case FuzzEvent::Kind::Cancel:
                cancel();
                break;
        }
        return waiting;
    }

  private:
    CFuzzScript& m_script;
    int64_t m_now = 0;
    bool m_writeFails = false;
    bool m_readFails = false;
};
