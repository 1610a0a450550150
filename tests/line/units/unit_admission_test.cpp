// Which board a scan belongs to, when a scan is dropped, and the units' counts; the time is
// given, so nothing waits.
#include "line/units/unit_admission.h"

#include <gtest/gtest.h>

#include "line/units/unit_counts.h"

namespace {

// Scans are kept 60 s unless a test gives another keep time.
constexpr double kKeep = 60;

std::vector<PortSlot> Slots(const std::vector<std::string>& names) {
    std::vector<PortSlot> slots;
    for (const std::string& name : names) {
        PortSlot slot;
        slot.slot = name;
        slots.push_back(slot);
    }
    return slots;
}

TEST(ScanQueue, AScanGoesToTheSlotItNamesElseToTheNextBoardOldestFirst) {
    CScanQueue scans(kKeep);
    const std::vector<std::string> names{"slot-1", "slot-2"};
    // The trailing carriage return is stripped; a scan naming no slot goes to the next board.
    EXPECT_EQ(scans.Add("SN-1\r", &names, 0), "scan SN-1: for the next board");
    // Blanks around and between the slot name and the code are ignored.
    EXPECT_EQ(scans.Add("  slot-2   SN-2 ", &names, 1), "scan SN-2: for the board in slot-2");
    EXPECT_EQ(scans.Add("SN-3", &names, 2), "scan SN-3: for the next board");
    // slot-2 takes its own scan first though SN-1 is older, then the oldest scan that names no
    // slot.
    EXPECT_EQ(scans.Take("slot-2", 3), "SN-2");
    EXPECT_EQ(scans.Take("slot-2", 3), "SN-1");
    EXPECT_EQ(scans.Take("slot-1", 3), "SN-3");
    EXPECT_EQ(scans.Take("slot-1", 3), std::nullopt);

    // Scanning a slot again replaces its scan: the operator scanned the right label after all.
    scans.Add("slot-1 SN-4", &names, 4);
    scans.Add("slot-1 SN-5", &names, 5);
    // The second scan for slot-1 replaced the first, so one scan is pending.
    EXPECT_EQ(scans.Pending().size(), 1u);
    EXPECT_EQ(scans.Take("slot-2", 6), std::nullopt);  // not for another slot's board
    EXPECT_EQ(scans.Take("slot-1", 6), "SN-5");
}

TEST(ScanQueue, WhatIsNoScanIsRefusedWithWhy) {
    CScanQueue scans(kKeep);
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "scan ignored: an empty scan"},
        {"slot-9 SN-1", "scan 'slot-9 SN-1' ignored: no slot is named slot-9"},
        {std::string(65, 'S'), "scan ignored: a scan longer than 64 characters"},
        {"SN-\x1b[2J", "scan ignored: a scan with a character that is not printable ASCII"},
    };
    const std::vector<std::string> slot1{"slot-1"};
    for (const auto& [line, said] : cases) {
        // Checked by prefix, since a refusal may go on past the reason.
        EXPECT_TRUE(scans.Add(line, &slot1, 0).starts_with(said)) << line;
    }
    EXPECT_TRUE(scans.Pending().empty());
    // A station's slots appear with their boards: any slot may be named before.
    EXPECT_EQ(scans.Add("slot-9 SN-1", nullptr, 0), "scan SN-1: for the board in slot-9");
}

TEST(ScanQueue, AScanNoBoardTookInTimeIsDroppedAndTheWaitSaysWhenItIsDue) {
    CScanQueue scans(2.0);
    // With no scan pending there is nothing to wait for: -1.
    EXPECT_EQ(scans.WaitMs(0), -1);
    scans.Add("SN-1", nullptr, 10.0);
    scans.Add("SN-2", nullptr, 11.5);
    // SN-1, added at 10 with a 2 s keep, is due at 12, which is 1500 ms after 10.5.
    EXPECT_EQ(scans.WaitMs(10.5), 1500);
    EXPECT_TRUE(scans.Expire(11.999).empty());
    // A scan is dropped exactly at its due time, not before.
    const std::vector<PendingScan> dropped = scans.Expire(12.0);
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].code, "SN-1");
    // SN-2, added at 11.5, was due at 13.5, so at 13.6 it is gone.
    EXPECT_EQ(scans.Take("slot-1", 13.6), std::nullopt);  // SN-2 went at 13.5
}

TEST(UnitAdmission, ARequiredScanHoldsTheBoardUntilOneComesAndAGoneBoardStopsWaiting) {
    bool present = true;
    // The scan rule is on and the board's presence comes from the callback, which the test
    // switches through present.
    CUnitAdmission units(kKeep, true, [&](const PortSlot&) { return present; });
    std::vector<PortSlot> slots = Slots({"slot-1", "slot-2"});
    EXPECT_FALSE(units.Admit(0, &slots[0], 0));
    EXPECT_EQ(slots[0].state, SlotState::Waiting);
    EXPECT_EQ(slots[0].note, "scan the board");
    EXPECT_TRUE(units.Holding());
    std::vector<std::string> told;
    // With no scan yet the held board stays held.
    EXPECT_TRUE(units.Release(&slots, 1, &told).empty());

    units.Scanned("SN-7", slots, 2);
    // Release returns the indexes of the slots it let go and moves them to Queued with the scan's
    // serial.
    EXPECT_EQ(units.Release(&slots, 2, &told), std::vector<size_t>{0});
    EXPECT_EQ(slots[0].state, SlotState::Queued);
    EXPECT_EQ(slots[0].unitSerial, "SN-7");
    EXPECT_EQ(slots[0].note, "");
    EXPECT_FALSE(units.Holding());

    EXPECT_FALSE(units.Admit(1, &slots[1], 3));
    present = false;
    // A held board that is gone is released back to NotStarted, with nothing told.
    EXPECT_EQ(units.Release(&slots, 4, &told), std::vector<size_t>{1});
    EXPECT_EQ(slots[1].state, SlotState::NotStarted);
    EXPECT_TRUE(told.empty());
}

TEST(UnitAdmission, WithoutTheRuleABoardStartsWithTheScanThereOrNoneAndDroppedScansAreTold) {
    // Rule off, scans kept 5 s.
    CUnitAdmission units(5, false, [](const PortSlot&) { return true; });
    std::vector<PortSlot> slots = Slots({"slot-1"});
    slots[0].unitSerial = "SN-OLD";  // the board before
    EXPECT_TRUE(units.Admit(0, &slots[0], 0));
    // A board admitted with no scan pending gets no serial, not the one left from the board
    // before.
    EXPECT_EQ(slots[0].unitSerial, "");
    units.Scanned("SN-8", slots, 1);
    EXPECT_TRUE(units.Admit(0, &slots[0], 2));
    EXPECT_EQ(slots[0].unitSerial, "SN-8");

    units.Scanned("slot-1 SN-9", slots, 10);
    std::vector<std::string> told;
    units.Release(&slots, 15, &told);
    // The scan for slot-1 made at 10 is dropped by 15 and reported.
    EXPECT_EQ(told, std::vector<std::string>{"scan SN-9 dropped: no board in slot-1 took it "
                                             "within 5 s"});
}

AttemptRecord Ended(const std::string& serial, AttemptResult result, double started) {
    AttemptRecord a;
    a.unitSerial = serial;
    a.result = result;
    a.startedSeconds = started;
    return a;
}

TEST(UnitCounts, EachUnitCountsOnceByItsLastAttemptAndFirstPassByItsFirst) {
    std::vector<PortSlot> slots = Slots({"slot-1", "slot-2"});
    slots[0].attempts = {Ended("A", AttemptResult::Ok, 1), Ended("B", AttemptResult::Failed, 2),
                         Ended("C", AttemptResult::Failed, 3), Ended("", AttemptResult::Ok, 4)};
    // B passed on a second attempt in another slot; C failed twice; D was stopped only.
    slots[1].attempts = {Ended("B", AttemptResult::Ok, 5), Ended("C", AttemptResult::Failed, 6),
                         Ended("D", AttemptResult::Stopped, 7)};
    const UnitCounts counts = CountUnits(slots);
    // A, B and C are the units: A and B passed by their last attempts, C failed, and only A passed
    // first time; D was only stopped and the attempt without a serial names no unit.
    EXPECT_EQ(counts, (UnitCounts{2, 1, 1}));
    // First-pass yield 1 of 3 is 33%.
    EXPECT_EQ(UnitCountsText(counts), "Units: passed 2, failed 1, first-pass yield 33% (1 of 3).");
    // With no attempts there is no units line.
    EXPECT_EQ(UnitCountsText(CountUnits(Slots({"slot-1"}))), "");
}

}  // namespace
