#pragma once
// A station's eyes: the folders it watches, what matches in them now, and its slots.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "line/devices/device_source.h"
#include "line/devices/folder_watch.h"
#include "line/devices/station_slots.h"
#include "line/devices/watch_patterns.h"

class CStationWatch final : public IDeviceSource {
  public:
    static std::unique_ptr<CStationWatch> Create(const std::vector<std::string>& patterns,
                                                 StationRules rules, std::string* error);

    int Fd() const override { return m_folders->Fd(); }
    // Milliseconds until a settling device is due; -1 when none settles.
    int WaitMs(double now) const override { return m_slots.WaitMs(now); }
    // Looks again: when Fd is readable, a device is due or a run ended. Names that are no
    // terminal device are left alone, each told once in changes.notices while it stays.
    StationChanges Update(double now, std::vector<PortSlot>* slots) override;
    void NoteEnding(size_t index, const PortSlot& slot, AttemptRecord* attempt) const override;
    bool Endless() const override { return true; }

  private:
    CStationWatch(std::vector<WatchPattern> patterns, std::unique_ptr<CFolderWatch> folders,
                  StationRules rules);

    std::vector<WatchPattern> m_patterns;
    std::unique_ptr<CFolderWatch> m_folders;
    CStationSlots m_slots;
    std::set<std::string> m_ignored;  // names told to be no device, while they are there
};

// How long a new device is left to settle: a second, or ORVANE_LINE_SETTLE_MS milliseconds
// (for the tests, which plug in many).
double SettleSeconds();
