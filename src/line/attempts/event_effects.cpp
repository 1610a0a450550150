/*
 * Applies one parsed JSON event from a child's stream to its port slot and to that slot's newest
 * attempt. ApplyEvent picks a taker by the "type" field. Each taker copies fields into the slot,
 * for what a person sees, or into the attempt, for what the journal records. ApplyEvent then
 * reports the strongest visible effect, so the caller knows whether to redraw. Text, Number and
 * Integer read a missing or wrongly typed field as empty or nullopt instead of throwing.
 */
#include "line/attempts/event_effects.h"

#include <cmath>
#include <optional>

namespace {

// Missing and non-string fields both read as "", so callers cannot tell an absent field from an
// empty one.
std::string Text(const Event& event, const char* key) {
    const auto found = event.find(key);
    return found != event.end() && found->is_string() ? found->get<std::string>() : "";
}

std::optional<double> Number(const Event& event, const char* key) {
    const auto found = event.find(key);
    if (found == event.end() || !found->is_number()) return std::nullopt;
    return found->get<double>();
}

// Only integer JSON numbers count: 12.0 and "12" both read as absent.
std::optional<int64_t> Integer(const Event& event, const char* key) {
    const auto found = event.find(key);
    if (found == event.end() || !found->is_number_integer()) return std::nullopt;
    return found->get<int64_t>();
}

// Changes the field only for a new non-empty value and says whether it did, so an event lacking a
// field keeps the known value.
bool Assign(std::string* to, const std::string& value) {
    if (value.empty() || *to == value) return false;
    *to = value;
    return true;
}

// Uses |= rather than || so that every field is assigned even after one has changed. The true it
// returns becomes Shown in ApplyEvent.
bool TakeUsb(const Event& event, UsbIdentity* usb) {
    const auto found = event.find("usb");
    if (found == event.end() || !found->is_object()) return false;
    const Event& u = *found;
    bool changed = Assign(&usb->vendorId, Text(u, "vid"));
    changed |= Assign(&usb->productId, Text(u, "pid"));
    changed |= Assign(&usb->serial, Text(u, "serial"));
    changed |= Assign(&usb->byId, Text(u, "by_id"));
    changed |= Assign(&usb->byPath, Text(u, "by_path"));
    return changed;
}

// A repeated state reports None, so a port_opened after run_start redraws nothing.
EventEffect MoveTo(PortSlot* slot, SlotState state) {
    // A stop asked for stays shown until the run ends.
    if (slot->state == state || slot->state == SlotState::Stopping) return EventEffect::None;
    slot->state = state;
    return EventEffect::StateChanged;
}

// Overwrites the attempt's ending with the event's. Missing fields become empty or nullopt, except
// code, which keeps any earlier value. A missing result gives None, which CompleteAttempt treats
// as a stream that never told the ending.
void TakeRunEnd(const Event& event, AttemptRecord* a) {
    a->runEnded = true;
    a->result = ResultNamed(Text(event, "result"));
    if (const auto code = Integer(event, "code")) a->code = static_cast<int32_t>(*code);
    a->meaning = Text(event, "meaning");
    a->why = Text(event, "why");
    a->summary = Text(event, "summary");
    a->bytes = Integer(event, "bytes");
    a->seconds = Number(event, "seconds");
}

// The tag is always replaced, and a missing one clears it, which makes AwaitingAnswer true again
// while Flashing. The block moves only for kind "block".
EventEffect TakeRequest(const Event& event, PortSlot* slot) {
    slot->request = Text(event, "tag");
    if (Text(event, "kind") == "block") {
        if (const auto block = Integer(event, "block")) slot->block = static_cast<int>(*block);
    }
    if (const auto blocks = Integer(event, "blocks")) slot->blocks = static_cast<int>(*blocks);
    return EventEffect::Shown;
}

void TakeTransferStart(const Event& event, AttemptRecord* a) {
    const std::string what = Text(event, "what");
    const std::string file = Text(event, "file");
    // The first file of each kind names what was sent; later blocks come from the same.
    if (what == "algorithm" && a->algorithmFile.empty()) a->algorithmFile = file;
    if (what == "block" && a->imageFile.empty()) a->imageFile = file;
}

// Percent is floored, so 42.9 shows as 42. Only percent or rate makes the event Shown; a blocks
// count alone redraws nothing.
EventEffect TakeProgress(const Event& event, PortSlot* slot) {
    const std::optional<double> percent = Number(event, "percent");
    const std::optional<double> rate = Number(event, "rate");
    if (percent) slot->percent = static_cast<int>(std::floor(*percent));
    if (rate) slot->rate = *rate;
    if (const auto blocks = Integer(event, "blocks")) slot->blocks = static_cast<int>(*blocks);
    return percent || rate ? EventEffect::Shown : EventEffect::None;
}

// The settings the child read, which the journal records.
void TakeSettings(const Event& event, AttemptRecord* a) {
    const auto found = event.find("settings");
    if (found == event.end() || !found->is_object()) return;
    if (const auto baud = Integer(*found, "baud_rate")) a->baudRate = static_cast<int>(*baud);
    if (const auto size = Integer(*found, "block_size")) a->blockSize = static_cast<int32_t>(*size);
    if (const auto base = Integer(*found, "base_address")) a->baseAddress = *base;
}

}  // namespace

EventEffect ApplyEvent(const Event& event, PortSlot* slot) {
    // With no attempt there is nothing to record into, so the whole event is dropped, its usb
    // identity included.
    if (!event.is_object() || slot->attempts.empty()) return EventEffect::None;
    AttemptRecord& attempt = slot->attempts.back();
    // The identity is read from every event type, before the type is looked at.
    const bool usbChanged = TakeUsb(event, &slot->usb);
    EventEffect effect = EventEffect::None;
    const std::string type = Text(event, "type");
    if (type == "program_start") {
        TakeSettings(event, &attempt);
    } else if (type == "run_start" || type == "port_opened") {
        effect = MoveTo(slot, SlotState::Waking);
    } else if (type == "port_failed") {
        // RetryCanHelp reads this name to give up on a port that cannot be opened, such as one
        // with ENOENT.
        attempt.portErrno = Text(event, "errno_name");
        // The program ends without a run, so no run_end says why; this is its own sentence.
        const std::string reason = Text(event, "reason");
        // A why already set by an earlier event is kept.
        if (attempt.why.empty() && !reason.empty()) {
            attempt.why = "Cannot open the port " + Text(event, "port") + ": " + reason + ".";
        }
    } else if (type == "handshake_done") {
        effect = MoveTo(slot, SlotState::Flashing);
    } else if (type == "request") {
        effect = TakeRequest(event, slot);
    } else if (type == "transfer_start") {
        TakeTransferStart(event, &attempt);
    } else if (type == "progress") {
        effect = TakeProgress(event, slot);
    } else if (type == "run_end") {
        TakeRunEnd(event, &attempt);
    }
    // A state change or a shown field outranks an identity change; an identity change alone still
    // asks for a redraw.
    if (effect == EventEffect::None && usbChanged) effect = EventEffect::Shown;
    return effect;
}
