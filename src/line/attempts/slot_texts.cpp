/*
 * Builds the short texts a person reads about a port slot: its state label with the attempt
 * number, how its last ended attempt ended, and what a running slot waits for. PlainLine joins
 * these into one line. The slot's name and why-lines are escaped through PrintableLine, and
 * WhyLine cuts long device messages to their opening phrase and last line. Times come from the
 * attempts' monotonic seconds, and the caller supplies now.
 */
#include "line/attempts/slot_texts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "flash/printable_text.h"

namespace {

// Needs both a result and an end time, so an attempt whose run_end has come but whose end is not
// yet timed is passed over.
const AttemptRecord* LastEnded(const PortSlot& slot) {
    for (auto a = slot.attempts.rbegin(); a != slot.attempts.rend(); ++a) {
        if (a->result != AttemptResult::None && a->endedSeconds > 0) return &*a;
    }
    return nullptr;
}

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

// Gives the status alone when no code was recorded.
std::string CodeText(const AttemptRecord& a) {
    std::string text = "status " + std::to_string(a.exitStatus);
    if (a.code) text += ", code " + std::to_string(*a.code);
    return text;
}

// A text of more lines than this is the program's sentence around the device's own text,
// which starts with a banner and the steps that went well: only its start and its last line,
// where the fault is, are kept.
constexpr size_t kWholeWhyLines = 2;

// Splits on CR or LF, trims spaces and tabs, and drops parts left empty. For example, "a\r\n  b
// \n" gives "a" and "b"; the empty part between \r and \n is dropped.
std::vector<std::string> NonBlankLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t end = text.find_first_of("\r\n", at);
        std::string part = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const size_t first = part.find_first_not_of(" \t");
        if (first != std::string::npos) {
            part = part.substr(first, part.find_last_not_of(" \t") + 1 - first);
            lines.push_back(part);
        }
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return lines;
}

}  // namespace

std::string StateLabel(const PortSlot& slot) {
    std::string label = SlotStateName(slot.state);
    // Counts only the current device's attempts. A queued slot that has already tried shows the
    // number of the attempt to come: two attempts while Queued give "queued #3".
    const size_t attempts = slot.attempts.size() - slot.deviceFirstAttempt;
    const bool anotherComing = slot.state == SlotState::Queued && attempts > 0;
    const size_t shown = anotherComing ? attempts + 1 : attempts;
    if (shown > 1) label += " #" + std::to_string(shown);
    return label;
}

std::string ResultText(const PortSlot& slot) {
    const AttemptRecord* a = LastEnded(slot);
    if (a == nullptr) return "";
    if (a->result == AttemptResult::Ok) {
        const std::string bytes = a->bytes ? std::to_string(*a->bytes) + " bytes sent" : "sent";
        // Prefers the seconds the run reported, else the monotonic span from the attempt's start
        // to its end.
        return bytes + " in " + Seconds(a->seconds.value_or(a->endedSeconds - a->startedSeconds));
    }
    if (a->result == AttemptResult::Stopped) return WhyLine(a->why);
    const std::string why = WhyLine(a->why);
    // A failure always names its status, after the why-line when there is one.
    return why.empty() ? CodeText(*a) : why + " (" + CodeText(*a) + ")";
}

bool AwaitingAnswer(const PortSlot& slot) {
    if (slot.state == SlotState::Starting || slot.state == SlotState::Waking) return true;
    return slot.state == SlotState::Flashing && slot.request.empty();
}

std::string WaitText(const PortSlot& slot, double now) {
    if (!AwaitingAnswer(slot)) return "";
    // Floored to whole seconds, so 12.9 s shows as 12.
    const long waited = std::lround(std::floor(ElapsedSeconds(slot, now)));
    // The time first: a cut row keeps it.
    return "waiting " + std::to_string(waited) + " s for the device to answer";
}

std::string Shown(const std::string& outside) { return PrintableLine(outside); }

std::string WhyLine(const std::string& why) {
    std::vector<std::string> lines = NonBlankLines(why);
    std::string head;
    // Three lines "Device error: BOOT", "step ok", "ERROR: bad CRC" give "Device error: … ERROR:
    // bad CRC". With no ": " in the first line, the head is the ellipsis alone. Two lines or fewer
    // are joined with " / ".
    if (lines.size() > kWholeWhyLines) {
        // "The device reported an error: <banner>": the sentence's start says whose text follows.
        const size_t colon = lines.front().find(": ");
        if (colon != std::string::npos) head = lines.front().substr(0, colon + 2);
        head += "\u2026 ";
        lines.erase(lines.begin(), lines.end() - 1);
    }
    std::string line;
    for (const std::string& part : lines) {
        if (!line.empty()) line += " / ";
        line += PrintableLine(part);
    }
    return head + line;
}

std::string OneLine(const std::string& text) {
    std::string line;
    size_t at = 0;
    // Unlike NonBlankLines, trims only spaces, not tabs, and escapes nothing.
    while (at < text.size()) {
        const size_t end = text.find_first_of("\r\n", at);
        std::string part = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        while (!part.empty() && part.back() == ' ') part.pop_back();
        const size_t first = part.find_first_not_of(' ');
        if (first != std::string::npos) {
            if (!line.empty()) line += " / ";
            line += part.substr(first);
        }
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return line;
}

double ElapsedSeconds(const PortSlot& slot, double now) {
    if (slot.attempts.empty()) return 0;
    const AttemptRecord& a = slot.attempts.back();
    // A running attempt counts up to now; an ended one stays fixed at its length.
    return (a.endedSeconds > 0 ? a.endedSeconds : now) - a.startedSeconds;
}

std::string ClockText(double seconds) {
    // Negative input clamps to "0:00"; 67.9 floors to 67 and prints "1:07".
    const long whole = std::lround(std::max(0.0, std::floor(seconds)));
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

std::string RateText(double bytesPerSecond) {
    if (bytesPerSecond <= 0) return "";
    char text[32];
    // Uses decimal kilobytes: 11500 B/s gives "11.5 kB/s".
    std::snprintf(text, sizeof text, "%.1f kB/s", bytesPerSecond / 1000.0);
    return text;
}

std::string RetryWaitText(const PortSlot& slot) {
    if (slot.state != SlotState::Queued || slot.retryAt <= 0 || slot.attempts.empty()) return "";
    // Measured from the last attempt's end, not from now, so the text stays the same while the
    // slot waits. An attempt ended at 100.0 with retryAt 102.4 gives "next try in 2 s".
    const double wait = slot.retryAt - slot.attempts.back().endedSeconds;
    return "next try in " + std::to_string(std::lround(std::max(0.0, wait))) + " s";
}

std::string PlainLine(const PortSlot& slot) {
    std::string line = Shown(slot.slot) + ": " + StateLabel(slot);
    const AttemptRecord* current = slot.attempts.empty() ? nullptr : &slot.attempts.back();
    // Each state adds its own tail: a Waiting slot its note, a Starting slot its port and process
    // id, a retry-queued slot how the last attempt ended and its wait, and a final slot its
    // ending.
    if (slot.state == SlotState::Waiting) {
        if (!slot.note.empty()) line += " (" + slot.note + ")";
    } else if (slot.state == SlotState::Starting && current != nullptr) {
        line += " (" + slot.port + ", process " + std::to_string(current->pid) + ")";
    } else if (slot.state == SlotState::Queued && slot.attempts.size() > slot.deviceFirstAttempt) {
        line += " after " + ResultText(slot);
        const std::string wait = RetryWaitText(slot);
        if (!wait.empty()) line += "; " + wait;
    } else if (IsFinal(slot.state) && current != nullptr) {
        line += ": " + ResultText(slot);
    }
    return line;
}
