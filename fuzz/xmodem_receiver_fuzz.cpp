// The XMODEM receiver fed what a sender might put on the line, with silences of whole
// seconds, failed writes and failed reads; no port, no waiting. The first byte picks the
// mode and the room in the destination.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_script.h"
#include "link/xmodem_protocol.h"
#include "link/xmodem_receiver.h"

namespace {

// Far above what any input of libFuzzer's sizes needs: more means the receiver never ends.
constexpr int kStepLimit = 1'000'000;
constexpr uint8_t kRoomMarker = 0xEE;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool checksum = (data[0] & 1) != 0;
    std::vector<uint8_t> destination(static_cast<size_t>(data[0] >> 1) * 16, kRoomMarker);
    CFuzzScript script(std::span<const uint8_t>(data + 1, size - 1));

    CXmodemReceiver receiver(destination, {.checksum = checksum});
    int64_t now = 0;
    bool writeFails = false;
    bool readFails = false;
    size_t stored = 0;
    XmodemStep step = receiver.Start();
    for (int steps = 0; step.kind != XmodemStep::Kind::Done; ++steps) {
        FUZZ_CHECK(steps < kStepLimit);
        if (step.kind == XmodemStep::Kind::Write) {
            FUZZ_CHECK(step.bytes.size() == 1);
            const uint8_t answer = step.bytes[0];
            FUZZ_CHECK(answer == xmodem::kAck || answer == xmodem::kNak ||
                       answer == xmodem::kCrcRequest);
            FUZZ_CHECK(!checksum || answer != xmodem::kCrcRequest);
            step = receiver.OnWritten(writeFails ? LINK_WRITE_ERROR : LINK_OK, now);
            writeFails = false;
            continue;
        }
        FUZZ_CHECK(step.deadlineSeconds <= now + xmodem::kTimerLimitSeconds + 1);
        if (readFails) {
            step = receiver.OnReadFailed(LINK_READ_ERROR, now);
            readFails = false;
            continue;
        }
        const std::optional<FuzzEvent> event = script.Next();
        if (!event) {
            step = receiver.OnIdle(++now);  // the sender has gone quiet
            continue;
        }
        switch (event->kind) {
            case FuzzEvent::Kind::Byte:
                step = receiver.OnByte(event->value, now);
                break;
            case FuzzEvent::Kind::Silence:
                now += event->value;
                step = receiver.OnIdle(now);
                break;
            case FuzzEvent::Kind::ReadFails:
                readFails = true;
                break;
            case FuzzEvent::Kind::WriteFails:
                writeFails = true;
                break;
            case FuzzEvent::Kind::Cancel:
                break;  // the receiver has no cancel flag of its own
        }
        // Accepted data only grows, by whole packets until the room runs out.
        FUZZ_CHECK(receiver.Result().bytes >= stored);
        stored = receiver.Result().bytes;
        FUZZ_CHECK(stored <= destination.size());
    }
    stored = receiver.Result().bytes;  // the last packet is stored once its ACK went out
    FUZZ_CHECK(stored <= destination.size());
    for (size_t i = stored; i < destination.size(); ++i) FUZZ_CHECK(destination[i] == kRoomMarker);
    return 0;
}
