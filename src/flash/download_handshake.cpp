#include "flash/download_handshake.h"

#include <algorithm>
#include <exception>
#include <sstream>

#include "flash/flash_app.h"
#include "flash/flash_texts.h"
#include "flash/flash_timing.h"
#include "flash/run_context.h"
#include "flash/run_log.h"
#include "link/serial_link.h"

namespace {

std::string SerialLogLine(const CSerialLink* link) {
    std::ostringstream line;
    line << flash_text::kSerialLogPrefix << static_cast<const void*>(link);
    return line.str();
}

// Discards what the device printed during the pause. Ends at the first empty read, on
// cancel, when the port keeps failing (the request loop then ends the run), or once it has
// taken its limit of time or bytes from a device that does not stop.
void DrainInput(const RunContext& context) {
    CSerialLink& link = *context.link;
    const int64_t start = context.clock.NowMilliseconds();
    int failures = 0;
    int drained = 0;
    for (;;) {
        uint8_t discarded = 0;
        const int32_t result = link.ReadByte(&discarded);
        if (result == LINK_NO_DATA || context.CancelRequested()) return;
        if (result == LINK_OK) {
            failures = 0;
            if (++drained >= flash_timing::kDrainLimitBytes ||
                context.clock.NowMilliseconds() - start >= flash_timing::kDrainLimitMs) {
                return;
            }
            continue;
        }
        if (++failures >= flash_timing::kReadFailureLimit) return;
        context.clock.SleepMilliseconds(flash_timing::kReadFailurePauseMs);
    }
}

// The results are not examined: a device that does not echo, or a write that does not
// go through, shows up later as silence in the request loop.
bool SendEachCharacter(CSerialLink& link, const std::string& text) {
    try {
        for (const char character : text) {
            uint8_t echo = 0;
            link.WriteByte(static_cast<uint8_t>(character), 1);
            link.ReadByte(&echo);
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// False when a stop came during the pause: nothing more is then sent to the device.
bool PauseUnlessStopped(const RunContext& context) {
    for (int waited = 0; waited < flash_timing::kHandshakePauseMs;
         waited += flash_timing::kHandshakePauseSliceMs) {
        if (context.CancelRequested()) return false;
        context.clock.SleepMilliseconds(std::min(flash_timing::kHandshakePauseSliceMs,
                                                 flash_timing::kHandshakePauseMs - waited));
    }
    return !context.CancelRequested();
}

}  // namespace

int32_t SendSerialString(CSerialLink* link, const std::string& text, IRunLog& log) {
    log.WriteLine(SerialLogLine(link));
    if (link == nullptr || !SendEachCharacter(*link, text)) {
        log.WriteLine(flash_text::kInvalidPortLog);
        return 0;
    }
    return 1;
}

bool EnterDownloadMode(const RunContext& context) {
    IRunLog& log = context.app.Log();
    if (SendSerialString(context.link, std::string(flash_text::kWakeUp), log) == 0) return false;
    if (!PauseUnlessStopped(context)) return false;
    DrainInput(context);
    if (context.CancelRequested()) return false;
    return SendSerialString(context.link, std::string(flash_text::kDownloadCommand), log) == 1;
}
