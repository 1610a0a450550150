#pragma once
// A station's slots: one per name that ever matched what it watches (with by-path names, one
// per USB socket). A device that appears is left to settle, then flashed once; its slot is
// armed again only when the device has gone after its run. Devices there at the start wait
// to be unplugged, unless the station was told to flash them too.

#include <functional>
#include <string>
#include <vector>

#include "line/attempts/port_slot.h"
#include "line/devices/watch_patterns.h"

// A name that matches, and the device it leads to.
struct SeenDevice {
    std::string path;
    std::string device;
};

struct StationRules {
    double settleSeconds = 1.0;
    bool flashPresent = false;  // flash the devices there at the start too
    std::vector<AdapterMatch> matches;
};

struct StationChanges {
    std::vector<size_t> changed;       // slots whose state or note changed, or that are new
    std::vector<size_t> toFlash;       // slots whose device is due now, in slot order
    std::vector<std::string> notices;  // lines for a person: names left alone, and why
};

class CStationSlots {
  public:
    // identify: the USB identity of a device, asked once it settled.
    using Identify = std::function<UsbIdentity(const std::string& device)>;
    CStationSlots(StationRules rules, Identify identify);

    // present: every matching name there now. Adds a slot for each new name.
    StationChanges Update(const std::vector<SeenDevice>& present, double now,
                          std::vector<PortSlot>* slots);
    // Milliseconds until a settling device is due; -1 when none settles.
    int WaitMs(double now) const;
    // Before an ended attempt is recorded: a failure whose device went away during the run
    // (or is gone now) says so.
    void NoteEnding(size_t index, bool deviceThere, AttemptRecord* attempt) const;

  private:
    enum class Phase {
        Absent,    // armed, nothing there
        Settling,  // appeared; flashed once it stayed long enough
        Held,      // there, but not to be flashed: it has to go first
        Running,   // its attempts are under way
        Done,      // its run ended; the slot is armed again when it goes
    };
    struct Track {
        std::string path;
        Phase phase = Phase::Absent;
        double since = 0;
        bool goneDuringRun = false;
    };
    // A device whose run ended and that went away: one with its serial number that comes
    // back at once is the same board starting anew after its flash, not the next one.
    struct Left {
        std::string identity;
        double at = 0;
    };

    size_t AddSlot(const SeenDevice& seen, std::vector<PortSlot>* slots);
    void Settle(size_t index, const SeenDevice& seen, double now, std::vector<PortSlot>* slots,
                StationChanges* changes);
    // The slot showing another slot's device (under another name), or "" when none.
    std::string TakenBy(size_t index, const PortSlot& candidate, const std::vector<PortSlot>& slots,
                        double now) const;
    void Arm(size_t index, double now, std::vector<PortSlot>* slots);

    StationRules m_rules;
    Identify m_identify;
    std::vector<Track> m_tracks;  // one per slot, in the same order
    std::vector<Left> m_left;
    bool m_first = true;
};

// vendor:product:serial, or "" for a device without a serial number.
std::string UsbIdentityKey(const UsbIdentity& usb);
