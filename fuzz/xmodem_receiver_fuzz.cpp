// The XMODEM receiver fed what a sender might put on the line, with silences of whole
// seconds, failed writes and failed reads; no port, no waiting. The first byte picks the
// mode and the room in the destination.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine_line.h"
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
    CEngineLine line(script);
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
            step = line.Written(receiver);
            continue;
        }
        FUZZ_CHECK(step.deadlineSeconds <= line.Now() + xmodem::kTimerLimitSeconds + 1);
        // The receiver has no cancel flag of its own.
        step = line.Heard(receiver, step, [] {});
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
