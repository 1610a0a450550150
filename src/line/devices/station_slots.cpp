/*
 * Keeps one Track per slot and moves it between Absent, Settling, Held, Running and Done on each
 * Update, given the matching names present now. A name seen for the first time appends a slot to
 * the caller's vector and a track to m_tracks, so both share indices. The caller must therefore
 * pass the same vector every time, without reordering it. A device that stays for the settle time
 * is identified and queued unless it is unmatched, another busy slot's device, or a board that has
 * just come back. After its run ends it must leave before the slot is armed again.
 */
#include "line/devices/station_slots.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "line/devices/port_identity.h"

namespace {

// A board that resets after its flash is back within a second or two; an operator who
// unplugs one and plugs in the next takes longer than this.
constexpr double kComebackSeconds = 3.0;

constexpr const char* kPresentAtStart = "there at the start: unplug it to flash it";
constexpr const char* kNotMatched = "not an adapter --match names";

// Sets changed only when the state or note really differs, so slots that stay as they were are not
// reported.
void SetState(PortSlot* slot, SlotState state, const std::string& note, bool* changed) {
    if (slot->state == state && slot->note == note) return;
    slot->state = state;
    slot->note = note;
    *changed = true;
}

}  // namespace

// Without a serial number no key is made, so such a device is never matched by identity, only by
// its device path.
std::string UsbIdentityKey(const UsbIdentity& usb) {
    if (usb.serial.empty()) return "";
    return usb.vendorId + ":" + usb.productId + ":" + usb.serial;
}

CStationSlots::CStationSlots(StationRules rules, Identify identify)
    : m_rules(std::move(rules)), m_identify(std::move(identify)) {}

StationChanges CStationSlots::Update(const std::vector<SeenDevice>& present, double now,
                                     std::vector<PortSlot>* slots) {
    StationChanges changes;
    std::map<std::string, const SeenDevice*> byPath;
    // New names get their slot and an Absent track before the pass below, so they already move on
    // in this same call.
    for (const SeenDevice& seen : present) {
        byPath[seen.path] = &seen;
        const bool known = std::any_of(m_tracks.begin(), m_tracks.end(),
                                       [&](const Track& t) { return t.path == seen.path; });
        if (!known) changes.changed.push_back(AddSlot(seen, slots));
    }
    // Forgets departures older than the comeback window: one that left at 10.0 is dropped once now
    // passes 13.0.
    std::erase_if(m_left, [&](const Left& left) { return now - left.at > kComebackSeconds; });
    for (size_t i = 0; i < m_tracks.size(); ++i) {
        Track& track = m_tracks[i];
        PortSlot& slot = (*slots)[i];
        const auto found = byPath.find(track.path);
        const SeenDevice* seen = found == byPath.end() ? nullptr : found->second;
        bool changed = false;
        switch (track.phase) {
            case Phase::Absent:
                if (seen == nullptr) break;
                // Only on the first call: a device present at the start is held until it is
                // unplugged, unless flashPresent is set.
                if (m_first && !m_rules.flashPresent) {
                    track.phase = Phase::Held;
                    SetState(&slot, SlotState::Waiting, kPresentAtStart, &changed);
                } else {
                    // Backdating since on the first call lets the settle check below pass in this
                    // same call: with now 5.0 and settle 1.0, since becomes 4.0.
                    track.phase = Phase::Settling;
                    // Those there at the start have settled long ago.
                    track.since = m_first ? now - m_rules.settleSeconds : now;
                    // The next board is in: the last one's failure no longer stands for it.
                    SetState(&slot, SlotState::Waiting, "", &changed);
                }
                break;
            case Phase::Settling:
            case Phase::Held:
                // Leaving while settling or held resets the track to Absent, so the settle time
                // starts over when the device returns.
                if (seen == nullptr) {
                    track.phase = Phase::Absent;
                    SetState(&slot, SlotState::Waiting, "", &changed);
                }
                break;
            case Phase::Running:
                // goneDuringRun records a departure even while the run goes on. The phase moves
                // only once the slot's state is final: to Done if the device is still there, else
                // to Absent, which arms the slot at once.
                if (seen == nullptr) track.goneDuringRun = true;
                if (IsFinal(slot.state))
                    track.phase = seen != nullptr ? Phase::Done : Phase::Absent;
                if (track.phase == Phase::Absent) {
                    Arm(i, now, slots);
                    changed = true;
                }
                break;
            case Phase::Done:
                // A finished device going away is what arms its slot for the next board.
                if (seen == nullptr) {
                    Arm(i, now, slots);
                    changed = true;
                }
                break;
        }
        // This check runs after the switch, so a track that has just entered Settling with a
        // backdated since settles within the same call.
        if (track.phase == Phase::Settling && seen != nullptr &&
            now - track.since >= m_rules.settleSeconds) {
            Settle(i, *seen, now, slots, &changes);
            changed = true;
        }
        if (changed) changes.changed.push_back(i);
    }
    m_first = false;
    // An index can be pushed twice, once as new and once as changed, so the list is sorted and
    // made unique.
    std::sort(changes.changed.begin(), changes.changed.end());
    changes.changed.erase(std::unique(changes.changed.begin(), changes.changed.end()),
                          changes.changed.end());
    return changes;
}

// Takes the smallest remaining settle time among settling tracks, clamped at 0 and rounded up so
// the wake-up is never early. With since 2.0, settle 1.0 and now 2.5, it gives 500.
int CStationSlots::WaitMs(double now) const {
    double next = -1;
    for (const Track& track : m_tracks) {
        if (track.phase != Phase::Settling) continue;
        const double due = std::max(0.0, track.since + m_rules.settleSeconds - now);
        if (next < 0 || due < next) next = due;
    }
    return next < 0 ? -1 : static_cast<int>(std::ceil(next * 1000));
}

void CStationSlots::NoteEnding(size_t index, bool deviceThere, AttemptRecord* attempt) const {
    // Only failures get the prefix. An index beyond the tracks is ignored.
    if (index >= m_tracks.size() || attempt->result != AttemptResult::Failed) return;
    // The prefix applies when the track saw the device leave during the run, or when the caller
    // finds it gone now.
    if (m_tracks[index].goneDuringRun || !deviceThere) {
        attempt->why = "The device was unplugged before its run ended. " + attempt->why;
    }
}

size_t CStationSlots::AddSlot(const SeenDevice& seen, std::vector<PortSlot>* slots) {
    std::set<std::string> folders;
    // Folder names are checked against every existing slot, so a new slot never reuses one. The
    // slot name is the matched path's last component.
    for (const PortSlot& slot : *slots) folders.insert(slot.folderName);
    PortSlot slot;
    slot.port = seen.path;
    slot.device = seen.device;
    slot.slot = std::filesystem::path(seen.path).filename().string();
    std::string folder = FileSafeName(slot.slot);
    for (int n = 2; folders.contains(folder); ++n) {
        folder = FileSafeName(slot.slot) + "-" + std::to_string(n);
    }
    slot.folderName = folder;
    slot.state = SlotState::Waiting;
    slots->push_back(std::move(slot));
    m_tracks.push_back(Track{seen.path});
    return slots->size() - 1;
}

// identify is called only here, once the device has settled. A non-empty reason keeps the track
// Held with that reason as its note. Otherwise the slot becomes Queued and is listed to flash, and
// deviceFirstAttempt marks where this device's attempts begin in the slot's history.
void CStationSlots::Settle(size_t index, const SeenDevice& seen, double now,
                           std::vector<PortSlot>* slots, StationChanges* changes) {
    Track& track = m_tracks[index];
    PortSlot& slot = (*slots)[index];
    PortSlot candidate;
    candidate.device = seen.device;
    candidate.usb = m_identify(seen.device);
    const std::string held = AdapterMatches(candidate.usb, m_rules.matches)
                                 ? TakenBy(index, candidate, *slots, now)
                                 : kNotMatched;
    if (!held.empty()) {
        track.phase = Phase::Held;
        slot.state = SlotState::Waiting;
        slot.note = held;
        return;
    }
    track.phase = Phase::Running;
    track.goneDuringRun = false;
    slot.device = seen.device;
    slot.usb = candidate.usb;
    slot.deviceFirstAttempt = slot.attempts.size();
    slot.state = SlotState::Queued;
    slot.note.clear();
    changes->toFlash.push_back(index);
}

std::string CStationSlots::TakenBy(size_t index, const PortSlot& candidate,
                                   const std::vector<PortSlot>& slots, double now) const {
    // Only Running or Done slots count as busy. A match by device path, or by the
    // vendor:product:serial key, means the same hardware seen under another name.
    const std::string key = UsbIdentityKey(candidate.usb);
    for (size_t j = 0; j < m_tracks.size(); ++j) {
        const bool busy = m_tracks[j].phase == Phase::Running || m_tracks[j].phase == Phase::Done;
        if (j == index || !busy) continue;
        if (slots[j].device == candidate.device ||
            (!key.empty() && UsbIdentityKey(slots[j].usb) == key)) {
            return "the device of " + slots[j].slot + " under another name";
        }
    }
    // A board with a serial number that left within kComebackSeconds is taken to be the same board
    // restarting after its flash, not the next one.
    const bool cameBack =
        !key.empty() && std::any_of(m_left.begin(), m_left.end(), [&](const Left& l) {
            return l.identity == key && now - l.at <= kComebackSeconds;
        });
    return cameBack ? "back at once after its run: unplug it to flash it again" : "";
}

void CStationSlots::Arm(size_t index, double now, std::vector<PortSlot>* slots) {
    PortSlot& slot = (*slots)[index];
    // Records the departing board's key for the comeback check before the slot goes Absent.
    const std::string key = UsbIdentityKey(slot.usb);
    if (!key.empty()) m_left.push_back({key, now});
    m_tracks[index].phase = Phase::Absent;
    // A board that failed or was stopped may be on its way to the good bin: its slot keeps
    // saying so until the next board is plugged in.
    if (slot.state != SlotState::Failed && slot.state != SlotState::Stopped) {
        slot.state = SlotState::Waiting;
    }
    slot.note.clear();
}
