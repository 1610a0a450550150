/*
 * Turns each PortSlot into the plain texts of a station tile and gathers them, with the device
 * counts, into a StationFrame; drawing is left to the window. MakeTile picks a word and a tone
 * from the slot's state. It then adds the request, progress, reason and elapsed time where that
 * state has them, looking only at attempts from deviceFirstAttempt on. MakeFrame builds one tile
 * per slot, in slot order, and the tone functions map each tone to fixed colours.
 */
#include "line/views/station_tile.h"

#include "line/attempts/slot_texts.h"

namespace {

bool HasDeviceAttempt(const PortSlot& slot) {
    // This is false when attempts has no entry at index deviceFirstAttempt or later. With 3
    // attempts and deviceFirstAttempt 3 it is false, so no reason or time from earlier attempts is
    // shown.
    return slot.attempts.size() > slot.deviceFirstAttempt;
}

const AttemptRecord* LastAttempt(const PortSlot& slot) {
    return HasDeviceAttempt(slot) ? &slot.attempts.back() : nullptr;
}

void SetWord(TileText* tile, const char* word, TileTone tone) {
    tile->word = word;
    tile->tone = tone;
}

std::string RequestText(const PortSlot& slot) {
    std::string text = Shown(slot.request);
    // block counts from zero: block 3 of 12 reads "block 4 of 12", placed after the request and
    // two blanks. An unknown count or a negative block adds nothing.
    if (slot.blocks > 0 && slot.block >= 0) {
        if (!text.empty()) text += "  ";
        text += "block " + std::to_string(slot.block + 1) + " of " + std::to_string(slot.blocks);
    }
    return text;
}

}  // namespace

TileText MakeTile(const PortSlot& slot, double now) {
    TileText tile;
    tile.slot = Shown(slot.slot);
    tile.serial = Shown(slot.usb.serial);
    const AttemptRecord* last = LastAttempt(slot);
    switch (slot.state) {
        case SlotState::Waiting:
            SetWord(&tile, "waiting", TileTone::Waiting);
            tile.why = Shown(slot.note);
            return tile;  // the last device's time and result went with it
        case SlotState::Queued:
            // Between two attempts the device is still being flashed: not to be unplugged.
            if (last != nullptr) {
                SetWord(&tile, "flashing", TileTone::Flashing);
                // The next attempt's number is the last one's plus one, so after attempt 2 this
                // reads "attempt 3 next".
                tile.request = "attempt " + std::to_string(last->number + 1) + " next";
            } else {
                SetWord(&tile, "waiting", TileTone::Waiting);
            }
            break;
        case SlotState::Starting:
        case SlotState::Waking:
            // A dead board never answers: say so, and for how long, not "0%"; in the wrapped
            // lines, which have room for the sentence.
            SetWord(&tile, "flashing", TileTone::Flashing);
            tile.why = WaitText(slot, now);
            break;
        case SlotState::Flashing:
            SetWord(&tile, "flashing", TileTone::Flashing);
            if (AwaitingAnswer(slot)) {
                tile.why = WaitText(slot, now);
                break;
            }
            tile.request = RequestText(slot);
            // A negative percent shows an empty bar rather than no bar, since -1 in the tile means
            // no bar.
            tile.percent = slot.percent < 0 ? 0 : slot.percent;
            break;
        case SlotState::Stopping:
            SetWord(&tile, "stopping", TileTone::Stopped);
            break;
        case SlotState::Ok:
            SetWord(&tile, "passed", TileTone::Passed);
            break;
        case SlotState::Failed:
            SetWord(&tile, "failed", TileTone::Failed);
            if (last != nullptr) tile.why = WhyLine(last->why);
            break;
        case SlotState::Stopped:
        case SlotState::NotStarted:
            SetWord(&tile, "stopped", TileTone::Stopped);
            if (last != nullptr) tile.why = WhyLine(last->why);
            break;
    }
    if (last != nullptr) tile.elapsed = ClockText(ElapsedSeconds(slot, now));
    return tile;
}

StationFrame MakeFrame(const std::string& station, const std::vector<PortSlot>& slots, double now) {
    StationFrame frame;
    frame.station = station;
    frame.counts = CountDevices(slots);
    for (const PortSlot& slot : slots) frame.tiles.push_back(MakeTile(slot, now));
    return frame;
}

const char* ToneBackground(TileTone tone) {
    switch (tone) {
        case TileTone::Waiting:
            return "#d9dde3";
        case TileTone::Flashing:
            return "#1e5fb4";
        case TileTone::Passed:
            return "#1f7a35";
        case TileTone::Failed:
            return "#b3261e";
        case TileTone::Stopped:
            return "#c77c00";
    }
    return "#d9dde3";
}

const char* ToneForeground(TileTone tone) {
    return tone == TileTone::Waiting ? "#1b1f24" : "#ffffff";
}
