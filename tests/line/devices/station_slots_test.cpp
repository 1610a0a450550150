// A station's slots: which device is flashed when, and which is left alone.
#include "line/devices/station_slots.h"

#include <gtest/gtest.h>

#include <map>

#include "line/attempts/device_counts.h"
#include "line/devices/watch_patterns.h"

namespace {

// Seconds a newly seen device must stay before it is due. Seen at 1, it is not due at 1.5 but is
// due at 2.
constexpr double kSettle = 1.0;

// The slots as a station's loop drives them: looks, and plays the runs' endings.
class StationSlots : public ::testing::Test {
  protected:
    // The lookup uses m_usb's operator[], so a device with no entry gets an empty UsbIdentity.
    CStationSlots Make(bool flashPresent = false, std::vector<AdapterMatch> matches = {}) {
        return CStationSlots(StationRules{kSettle, flashPresent, std::move(matches)},
                             [this](const std::string& device) { return m_usb[device]; });
    }
    // The slot names due for flashing after a look at `present` (name -> device).
    std::vector<std::string> Look(CStationSlots& station,
                                  const std::map<std::string, std::string>& present, double now) {
        std::vector<SeenDevice> seen;
        // Each name is given under the folder "/w/". The tests expect the slot to be named by the
        // bare name, as in Due{"a"}.
        for (const auto& [name, device] : present) seen.push_back({"/w/" + name, device});
        std::vector<std::string> due;
        // toFlash holds indexes into m_slots, which Update fills and grows. They are read straight
        // away, before the next Update.
        for (size_t index : station.Update(seen, now, &m_slots).toFlash) {
            due.push_back(m_slots[index].slot);
        }
        return due;
    }
    // The run of the slot's device ended so.
    void End(const std::string& name, const std::string& result) {
        PortSlot& slot = Slot(name);
        AttemptRecord& a = slot.attempts.emplace_back();
        // Numbers count from the device's first attempt. With deviceFirstAttempt 1 and one earlier
        // record, the new record makes size 2, so its number is 2 - 1 = 1.
        a.number = static_cast<int>(slot.attempts.size() - slot.deviceFirstAttempt);
        a.result = ResultNamed(result);
        // Every result other than "ok", including "stopped", is marked Failed.
        slot.state = result == "ok" ? SlotState::Ok : SlotState::Failed;
    }
    PortSlot& Slot(const std::string& name) {
        for (PortSlot& slot : m_slots) {
            if (slot.slot == name) return slot;
        }
        // The test is marked failed and a blank slot is returned, so the caller still has
        // something to write to.
        ADD_FAILURE() << "no slot " << name;
        return m_slots.emplace_back();
    }

    // Filled and updated by CStationSlots::Update through Look.
    std::vector<PortSlot> m_slots;
    std::map<std::string, UsbIdentity> m_usb;
    using Due = std::vector<std::string>;
};

TEST_F(StationSlots, ANewDeviceIsFlashedOnceAfterSettlingAndAgainOnlyAfterItWent) {
    CStationSlots station = Make();
    EXPECT_EQ(Look(station, {}, 0), Due{});
    EXPECT_EQ(Look(station, {{"a", "/dev/pts/1"}}, 1), Due{});
    // First seen at 1, the device settles at 1 + 1.0 = 2, so at 1.4 the wait is 0.6 s, about 600
    // ms.
    EXPECT_NEAR(station.WaitMs(1.4), 600, 1);
    EXPECT_EQ(Look(station, {{"a", "/dev/pts/1"}}, 1.5), Due{});
    EXPECT_EQ(Look(station, {{"a", "/dev/pts/1"}}, 2), Due{"a"});
    EXPECT_EQ(Slot("a").state, SlotState::Queued);
    EXPECT_EQ(station.WaitMs(2), -1);  // nothing left to wait for: no timer while idle
    End("a", "ok");
    EXPECT_EQ(Look(station, {{"a", "/dev/pts/1"}}, 5), Due{});  // it stays: not again
    EXPECT_EQ(Look(station, {{"a", "/dev/pts/1"}}, 50), Due{});
    // Once the device is gone, the slot goes back to Waiting for the next one.
    EXPECT_EQ(Look(station, {}, 51), Due{});
    EXPECT_EQ(Slot("a").state, SlotState::Waiting);
    // A different device appears at 52 and is due at 53, after settling.
    EXPECT_EQ(Look(station, {{"a", "/dev/pts/2"}}, 52), Due{});
    EXPECT_EQ(Look(station, {{"a", "/dev/pts/2"}}, 53), Due{"a"});
    EXPECT_EQ(Slot("a").device, "/dev/pts/2");
    // The slot already holds one attempt, from the earlier device, so the new device's attempts
    // start at index 1.
    EXPECT_EQ(Slot("a").deviceFirstAttempt, 1u);
}

TEST_F(StationSlots, ADeviceThatLeavesBeforeItSettledIsNotFlashed) {
    CStationSlots station = Make();
    Look(station, {}, 0);
    Look(station, {{"a", "/dev/pts/1"}}, 1);
    // The device left at 1.5, before its settle time of 2, so nothing becomes due and no timer is
    // left running.
    EXPECT_EQ(Look(station, {}, 1.5), Due{});
    EXPECT_EQ(Look(station, {}, 3), Due{});
    EXPECT_EQ(station.WaitMs(3), -1);
}

TEST_F(StationSlots, DevicesThereAtTheStartWaitToBeUnpluggedUnlessTheStationFlashesThemToo) {
    CStationSlots waits = Make();
    // At the first look at 0 the device is already there. Without flashPresent it is not flashed,
    // however long it stays.
    EXPECT_EQ(Look(waits, {{"a", "/dev/pts/1"}}, 0), Due{});
    EXPECT_EQ(Look(waits, {{"a", "/dev/pts/1"}}, 10), Due{});
    EXPECT_NE(Slot("a").note.find("unplug it"), std::string::npos);
    // Unplugging clears the note. The device's return at 12 then counts as a new arrival, due at
    // 12 + 1 = 13.
    Look(waits, {}, 11);
    EXPECT_EQ(Slot("a").note, "");
    Look(waits, {{"a", "/dev/pts/1"}}, 12);
    EXPECT_EQ(Look(waits, {{"a", "/dev/pts/1"}}, 13), Due{"a"});

    // The new station starts from an empty slot list, so the slots the first station made are
    // cleared.
    m_slots.clear();
    CStationSlots now = Make(true);
    // With flashPresent, devices present at the start are due at once, without settling.
    EXPECT_EQ(Look(now, {{"a", "/dev/pts/1"}, {"b", "/dev/pts/2"}}, 0), (Due{"a", "b"}));
}

TEST_F(StationSlots, ADeviceUnderASecondNameDuringItsRunIsNotFlashedTwice) {
    // Both nodes report the same vendor, product and serial, so the station sees them as one
    // board.
    m_usb["/dev/ttyUSB0"] = {"0403", "6001", "FT1", "", ""};
    m_usb["/dev/ttyUSB1"] = {"0403", "6001", "FT1", "", ""};
    CStationSlots station = Make();
    Look(station, {}, 0);
    Look(station, {{"a", "/dev/ttyUSB0"}}, 1);
    EXPECT_EQ(Look(station, {{"a", "/dev/ttyUSB0"}}, 2), Due{"a"});
    // Another link to the same node, and the same board under a new node.
    Look(station, {{"a", "/dev/ttyUSB0"}, {"b", "/dev/ttyUSB0"}, {"c", "/dev/ttyUSB1"}}, 3);
    EXPECT_EQ(
        Look(station, {{"a", "/dev/ttyUSB0"}, {"b", "/dev/ttyUSB0"}, {"c", "/dev/ttyUSB1"}}, 4),
        Due{});
    EXPECT_NE(Slot("b").note.find("the device of a"), std::string::npos);
    EXPECT_NE(Slot("c").note.find("the device of a"), std::string::npos);
    // Its old name went during the run; the run ends; the board comes straight back.
    Look(station, {{"c", "/dev/ttyUSB1"}}, 5);
    End("a", "ok");
    Look(station, {}, 6);
    // The board is back at 6.5, only just after the run ended, and is still not flashed at 7.6
    // although that is past settling.
    Look(station, {{"a", "/dev/ttyUSB0"}}, 6.5);
    EXPECT_EQ(Look(station, {{"a", "/dev/ttyUSB0"}}, 7.6), Due{});
    EXPECT_NE(Slot("a").note.find("back at once"), std::string::npos);
    // A board with that serial number plugged in later is the next one to flash.
    Look(station, {}, 20);
    // After being away from 20, the board returns at 21 and is flashed again at 22, one settle
    // later.
    Look(station, {{"a", "/dev/ttyUSB0"}}, 21);
    EXPECT_EQ(Look(station, {{"a", "/dev/ttyUSB0"}}, 22), Due{"a"});
}

TEST_F(StationSlots, OnlyTheAdaptersNamedAreFlashed) {
    m_usb["/dev/ttyUSB0"] = {"0403", "6001", "", "", ""};
    m_usb["/dev/ttyUSB1"] = {"067B", "2303", "", "", ""};
    // Only 0403:6001 is accepted. /dev/pts/4 has no entry in m_usb, so its identity is empty and
    // fails the match.
    CStationSlots station = Make(false, {*ParseAdapterMatch("0403:6001")});
    Look(station, {}, 0);
    const std::map<std::string, std::string> both = {
        {"a", "/dev/ttyUSB0"}, {"b", "/dev/ttyUSB1"}, {"c", "/dev/pts/4"}};
    Look(station, both, 1);
    EXPECT_EQ(Look(station, both, 2), Due{"a"});
    EXPECT_NE(Slot("b").note.find("--match"), std::string::npos);
    EXPECT_NE(Slot("c").note.find("--match"), std::string::npos);
}

TEST_F(StationSlots, AFailureWhoseDeviceWentDuringTheRunSaysSo) {
    CStationSlots station = Make();
    Look(station, {}, 0);
    Look(station, {{"a", "/dev/pts/1"}}, 1);
    Look(station, {{"a", "/dev/pts/1"}}, 2);
    AttemptRecord ok;
    ok.result = AttemptResult::Ok;
    // Slot 0 is the slot that was flashed. With true and result Ok, why stays empty.
    station.NoteEnding(0, true, &ok);
    EXPECT_EQ(ok.why, "");
    AttemptRecord failed;
    failed.result = AttemptResult::Failed;
    failed.why = "The port failed.";
    // With false, the unplugged sentence is put before the failure's own why.
    station.NoteEnding(0, false, &failed);
    EXPECT_EQ(failed.why, "The device was unplugged before its run ended. The port failed.");
    Look(station, {}, 3);  // gone in the middle of the run, whatever it shows at its end
    AttemptRecord later;
    later.result = AttemptResult::Failed;
    // The look at 3 saw the device gone, so even with true the failure is still told as unplugged.
    station.NoteEnding(0, true, &later);
    EXPECT_NE(later.why.find("unplugged"), std::string::npos);
}

TEST_F(StationSlots, AFailedOrStoppedBoardKeepsItsSlotRedUntilTheNextBoardIsPluggedIn) {
    CStationSlots station = Make();
    Look(station, {}, 0);
    Look(station, {{"a", "/dev/pts/1"}, {"b", "/dev/pts/2"}}, 1);
    Look(station, {{"a", "/dev/pts/1"}, {"b", "/dev/pts/2"}}, 2);
    // a pulled out mid-flash; b stopped, then pulled.
    Look(station, {{"b", "/dev/pts/2"}}, 3);
    End("a", "failed");
    End("b", "stopped");
    // End marks every non-"ok" result Failed, so the stopped state is set here directly.
    Slot("b").state = SlotState::Stopped;
    Look(station, {}, 4);
    EXPECT_EQ(Slot("a").state, SlotState::Failed);
    EXPECT_EQ(Slot("b").state, SlotState::Stopped);
    // A failed slot stays Failed with no device, even long after.
    EXPECT_EQ(Look(station, {}, 60), Due{});
    EXPECT_EQ(Slot("a").state, SlotState::Failed);
    // The next board in a: its slot waits for it to settle; b still says stopped.
    Look(station, {{"a", "/dev/pts/3"}}, 61);
    // A new device in a moves a to Waiting, while b keeps Stopped.
    EXPECT_EQ(Slot("a").state, SlotState::Waiting);
    EXPECT_EQ(Slot("b").state, SlotState::Stopped);
    EXPECT_EQ(Look(station, {{"a", "/dev/pts/3"}}, 62), Due{"a"});
}

TEST(DeviceCounts, EachDeviceCountsOnceByItsLastAttempt) {
    std::vector<PortSlot> slots(3);
    auto attempt = [](PortSlot& slot, int number, const char* result) {
        AttemptRecord& a = slot.attempts.emplace_back();
        a.number = number;
        a.result = ResultNamed(result);
    };
    // A socket that saw three devices: one passed after a retry, one failed, one flashing.
    attempt(slots[0], 1, "failed");
    attempt(slots[0], 2, "ok");
    attempt(slots[0], 1, "failed");
    attempt(slots[0], 1, "");
    slots[0].state = SlotState::Flashing;
    attempt(slots[1], 1, "failed");  // a retry is coming
    // Queued for a retry, this failure is not counted, per the expected totals.
    slots[1].state = SlotState::Queued;
    attempt(slots[2], 1, "stopped");
    slots[2].state = SlotState::Stopped;
    EXPECT_EQ(CountDevices(slots), (DeviceCounts{1, 1, 1}));
    // A station's slot with a new device queued: the one before it still counts.
    slots.emplace_back();
    attempt(slots[3], 1, "ok");
    // The Queued state belongs to a new device from attempt 1. The ok before it belongs to the
    // previous device and still counts, which makes passed 2.
    slots[3].deviceFirstAttempt = 1;
    slots[3].state = SlotState::Queued;
    const DeviceCounts counts = CountDevices(slots);
    EXPECT_EQ(counts, (DeviceCounts{2, 1, 1}));
    EXPECT_EQ(CountsText(counts), "passed 2, failed 1, stopped 1, total 4");
    // With no stopped devices, the text leaves out the stopped count.
    EXPECT_EQ(CountsText(DeviceCounts{4, 0, 0}), "passed 4, failed 0, total 4");
}

TEST(WatchPatterns, OnlyNamesHoldWildcardsAndMatchingNamesLeadSomewhere) {
    std::string error;
    const std::optional<WatchPattern> byPath = ParseWatchPattern("/dev/serial/by-path/*", &error);
    ASSERT_TRUE(byPath);
    EXPECT_EQ(byPath->folder, "/dev/serial/by-path");
    EXPECT_EQ(byPath->name, "*");
    // A trailing slash means every name in the folder, as with "*".
    EXPECT_EQ(ParseWatchPattern("/srv/slots/", &error)->name, "*");
    // Wildcards are accepted only in the last part of the path.
    EXPECT_FALSE(ParseWatchPattern("/dev/*/by-path/x", &error));
    EXPECT_NE(error.find("wildcard"), std::string::npos);
    // Each side of VID:PID must be four hexadecimal digits, so three digits or a 'g' is refused.
    EXPECT_FALSE(ParseAdapterMatch("0403:600"));
    EXPECT_FALSE(ParseAdapterMatch("0403:60g1"));
    // An empty match list accepts every adapter, but an identity with no ids matches none.
    EXPECT_TRUE(AdapterMatches(UsbIdentity{"0403", "6001", "", "", ""}, {}));
    EXPECT_TRUE(
        AdapterMatches(UsbIdentity{"0403", "6001", "", "", ""}, {*ParseAdapterMatch("0403:6001")}));
    EXPECT_FALSE(AdapterMatches(UsbIdentity{}, {*ParseAdapterMatch("0403:6001")}));
}

}  // namespace
