// The station window's tiles without a toolkit: each state's word and colour, and the texts.
#include "line/views/station_tile.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Builds a slot with one attempt started at 100 s. Final states also get an end at 112.5 s, so
// their elapsed time is 12.5 s and shows as "0:12". Other states measure up to now, so 107.2 - 100
// = 7.2 s shows as "0:07".
PortSlot SlotIn(SlotState state) {
    PortSlot slot;
    slot.slot = "usb-0:1.2";
    slot.usb.serial = "FT5XK1";
    slot.state = state;
    // Only Flashing gets a request, which is why only Flashing shows a percent in the loop below.
    if (state == SlotState::Flashing) slot.request = "BL000:";  // the device answered
    AttemptRecord& a = slot.attempts.emplace_back();
    a.number = 1;
    a.startedSeconds = 100;
    if (IsFinal(state)) {
        a.endedSeconds = 112.5;
        // Ok and Failed map to results of the same name; every other final state is recorded as
        // Stopped.
        a.result = state == SlotState::Ok       ? AttemptResult::Ok
                   : state == SlotState::Failed ? AttemptResult::Failed
                                                : AttemptResult::Stopped;
    }
    return slot;
}

TEST(StationTile, EachStateHasItsWordAndColour) {
    // Queued here carries an attempt and shows "flashing"; the fresh Queued slot below has no
    // attempt and shows "waiting".
    const std::vector<std::tuple<SlotState, std::string, TileTone>> cases = {
        {SlotState::Starting, "flashing", TileTone::Flashing},
        {SlotState::Waking, "flashing", TileTone::Flashing},
        {SlotState::Flashing, "flashing", TileTone::Flashing},
        {SlotState::Stopping, "stopping", TileTone::Stopped},
        {SlotState::Ok, "passed", TileTone::Passed},
        {SlotState::Failed, "failed", TileTone::Failed},
        {SlotState::Stopped, "stopped", TileTone::Stopped},
        {SlotState::NotStarted, "stopped", TileTone::Stopped},
        {SlotState::Queued, "flashing", TileTone::Flashing},  // a retry is coming
    };
    std::set<std::string> backgrounds;
    for (const auto& [state, word, tone] : cases) {
        const TileText tile = MakeTile(SlotIn(state), 107.2);
        EXPECT_EQ(tile.word, word) << SlotStateName(state);
        EXPECT_EQ(tile.tone, tone) << SlotStateName(state);
        EXPECT_EQ(tile.slot, "usb-0:1.2");
        EXPECT_EQ(tile.serial, "FT5XK1");
        EXPECT_EQ(tile.elapsed, IsFinal(state) ? "0:12" : "0:07") << SlotStateName(state);
        EXPECT_EQ(tile.percent >= 0, state == SlotState::Flashing);
        backgrounds.insert(ToneBackground(tone));
    }
    backgrounds.insert(ToneBackground(TileTone::Waiting));
    // Four tones come from the cases and Waiting is added, so five entries remain only if each
    // tone has its own background.
    EXPECT_EQ(backgrounds.size(), 5u);  // no two states share a colour

    PortSlot fresh;
    fresh.slot = "s";
    fresh.state = SlotState::Queued;  // a fixed list's port before its turn
    EXPECT_EQ(MakeTile(fresh, 0).word, "waiting");
    // With no attempt there is nothing to time, so elapsed is empty.
    EXPECT_EQ(MakeTile(fresh, 0).elapsed, "");
}

TEST(StationTile, FlashingShowsTheRequestAndProgressAndAFailureItsWhyLine) {
    PortSlot slot = SlotIn(SlotState::Flashing);
    slot.request = "BL003:";
    slot.block = 3;
    slot.blocks = 12;
    slot.percent = 37;
    TileText tile = MakeTile(slot, 130);
    // Block 3 shows as "block 4 of 12", one more than the stored block, after two spaces following
    // the request.
    EXPECT_EQ(tile.request, "BL003:  block 4 of 12");
    EXPECT_EQ(tile.percent, 37);
    // 130 - 100 = 30 s, shown as "0:30".
    EXPECT_EQ(tile.elapsed, "0:30");

    slot = SlotIn(SlotState::Failed);
    slot.attempts.back().why = "The device said:\r\n  ERROR: flash locked\n";
    tile = MakeTile(slot, 200);
    // The lines of why are joined with " / ". The CR and the leading spaces are dropped, and the
    // trailing newline adds no empty part.
    EXPECT_EQ(tile.why, "The device said: / ERROR: flash locked");
    EXPECT_EQ(tile.percent, -1);
    EXPECT_EQ(tile.request, "");
}

TEST(StationTile, ABoardNotYetAnsweringSaysSoAndForHowLong) {
    PortSlot slot = SlotIn(SlotState::Waking);
    TileText tile = MakeTile(slot, 117.9);
    // 117.9 - 100 = 17.9 s is shown as whole seconds, so "17 s".
    EXPECT_EQ(tile.why, "waiting 17 s for the device to answer");
    EXPECT_EQ(tile.percent, -1);  // no "0%" for a board that never answered
    // Past the handshake, but no request came: still waiting for it to answer.
    slot.state = SlotState::Flashing;
    // The request is still empty, because SlotIn sets it only for Flashing, so a Flashing slot
    // keeps the waiting text: 120.2 - 100 gives "20 s".
    EXPECT_EQ(MakeTile(slot, 120.2).why, "waiting 20 s for the device to answer");
    EXPECT_EQ(MakeTile(slot, 120.2).percent, -1);
    slot.request = "ALGRM:";
    // Once a request is set, the waiting text is gone even at the same time as before.
    EXPECT_EQ(MakeTile(slot, 117.9).why, "");
}

TEST(StationTile, AFaultShowsTheDevicesLastLinesEscapedAndAStoppedRunItsReason) {
    PortSlot slot = SlotIn(SlotState::Failed);
    slot.slot = "usb-\x1b[2Jbay";
    slot.usb.serial = "FT\x1b]0;owned\x07X";
    slot.attempts.back().why =
        "The device reported an error: Tarnwick download program\r\nErasing flash ... done\r\n"
        "Programming ... done\r\nVerify failed at 0x1000 \x06\r\n";
    const TileText tile = MakeTile(slot, 200);
    // The first line is kept and the last line is kept, with the lines between them replaced by an
    // ellipsis; the control byte 0x06 is written out as \x06.
    EXPECT_EQ(tile.why, "The device reported an error: \u2026 Verify failed at 0x1000 \\x06");
    // Escape characters in the slot and the serial are written as upper-case hex escapes, so they
    // reach the display as text rather than as terminal controls.
    EXPECT_EQ(tile.slot, "usb-\\x1B[2Jbay");
    EXPECT_EQ(tile.serial, "FT\\x1B]0;owned\\x07X");

    slot = SlotIn(SlotState::Stopped);
    slot.attempts.back().why = "Stopped by the operator.";
    EXPECT_EQ(MakeTile(slot, 200).why, "Stopped by the operator.");
}

TEST(StationTile, AWaitingSlotShowsWhyAndNothingOfTheDeviceBefore) {
    PortSlot slot = SlotIn(SlotState::Ok);
    slot.state = SlotState::Waiting;
    slot.usb.serial.clear();
    slot.note = "there at the start: unplug it to flash it";
    const TileText tile = MakeTile(slot, 500);
    EXPECT_EQ(tile.word, "waiting");
    // A Waiting slot shows its note as why. Its elapsed time and serial stay empty even though
    // SlotIn left a finished attempt on it.
    EXPECT_EQ(tile.why, slot.note);
    EXPECT_EQ(tile.elapsed, "");
    EXPECT_EQ(tile.serial, "");
}

TEST(StationTile, TheFrameCountsEachDevice) {
    std::vector<PortSlot> slots = {SlotIn(SlotState::Ok), SlotIn(SlotState::Failed),
                                   SlotIn(SlotState::Flashing), SlotIn(SlotState::Ok)};
    const StationFrame frame = MakeFrame("bay-1", slots, 120);
    EXPECT_EQ(frame.station, "bay-1");
    EXPECT_EQ(frame.tiles.size(), 4u);
    // The two Ok slots and the one Failed slot are counted; the Flashing slot adds to none of the
    // three counts.
    EXPECT_EQ(frame.counts, (DeviceCounts{2, 1, 0}));
}

}  // namespace
