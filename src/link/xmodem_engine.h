#pragma once
// An XMODEM side as a state machine: fed with what the port delivered and the time, it
// says what to do next. It does no I/O and never waits, so that a driver decides how the
// bytes travel and how long to sleep.

#include <cstdint>
#include <optional>
#include <span>

#include "link/link_status.h"

// What the engine asks of its driver next.
struct XmodemStep {
    enum class Kind {
        Write,  // write bytes, then report the result with OnWritten
        Read,   // poll for a byte: OnByte when one came, OnIdle when none did
        Done,   // the transfer is over; the engine has its result
    };
    Kind kind = Kind::Done;
    // Write: the bytes, to go out whole (valid until the engine is called again).
    std::span<const uint8_t> bytes;
    // Write: percent of the data acknowledged, to report before the bytes go out.
    std::optional<int> progress;
    // Read: the whole second at which the engine's timer runs out; waiting for a byte
    // beyond it is pointless.
    int64_t deadlineSeconds = 0;

    static XmodemStep Write(std::span<const uint8_t> bytes, std::optional<int> progress = {}) {
        XmodemStep step;
        step.kind = Kind::Write;
        step.bytes = bytes;
        step.progress = progress;
        return step;
    }
    static XmodemStep Read(int64_t deadlineSeconds) {
        XmodemStep step;
        step.kind = Kind::Read;
        step.deadlineSeconds = deadlineSeconds;
        return step;
    }
    static XmodemStep Done() { return XmodemStep(); }
};

class IXmodemEngine {
  public:
    virtual ~IXmodemEngine() = default;
    // A byte arrived while the engine asked to read.
    virtual XmodemStep OnByte(uint8_t byte, int64_t nowSeconds) = 0;
    // A poll found no byte while the engine asked to read.
    virtual XmodemStep OnIdle(int64_t nowSeconds) = 0;
    // A read failed while the engine asked to read (the line hung up, say): waiting on is
    // pointless, the transfer ends with this result.
    virtual XmodemStep OnReadFailed(LinkStatus result, int64_t nowSeconds) = 0;
    // The bytes of a Write step went out with this result.
    virtual XmodemStep OnWritten(LinkStatus result, int64_t nowSeconds) = 0;
};
