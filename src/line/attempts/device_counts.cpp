/*
 * Counts each device once, by its last attempt. That attempt counts when the next attempt restarts
 * numbering at 1, or when it is the slot's last and nothing more can follow it. Count then files
 * it by its result.
 */
#include "line/attempts/device_counts.h"

namespace {

void Count(const AttemptRecord& last, DeviceCounts* counts) {
    if (last.result == AttemptResult::Ok) {
        ++counts->passed;
    } else if (last.result == AttemptResult::Stopped) {
        ++counts->stopped;
    } else if (last.result != AttemptResult::None) {
        ++counts->failed;
    }
}

}  // namespace

DeviceCounts CountDevices(const std::vector<PortSlot>& slots) {
    DeviceCounts counts;
    for (const PortSlot& slot : slots) {
        const std::vector<AttemptRecord>& attempts = slot.attempts;
        for (size_t i = 0; i < attempts.size(); ++i) {
            // Numbers restart at 1 for a new device. On a finished slot, numbers 1, 2, 1 count
            // index 1 here and index 2 as settled.
            const bool nextDevice = i + 1 < attempts.size() && attempts[i + 1].number == 1;
            // The current device's last attempt counts once no other is coming for it; an
            // earlier device's (a station's slot with a new one) counts at once.
            const bool earlierDevice = i < slot.deviceFirstAttempt;
            // A slot still running, or queued for a retry, may add attempts, so its last attempt
            // is held back until then.
            const bool settled =
                i + 1 == attempts.size() &&
                (earlierDevice || (!IsRunning(slot.state) && slot.state != SlotState::Queued));
            if (nextDevice || settled) Count(attempts[i], &counts);
        }
    }
    return counts;
}

std::string CountsText(const DeviceCounts& counts) {
    std::string text =
        "passed " + std::to_string(counts.passed) + ", failed " + std::to_string(counts.failed);
    if (counts.stopped > 0) text += ", stopped " + std::to_string(counts.stopped);
    return text + ", total " + std::to_string(counts.Total());
}
