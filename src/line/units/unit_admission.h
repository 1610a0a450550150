#pragma once
// Which boards may start: a new board takes the scan waiting for it; where the line requires
// a scan, a board without one waits in its slot ("scan the board") until one comes.

#include <functional>
#include <string>
#include <vector>

#include "line/attempts/port_slot.h"
#include "line/units/scan_queue.h"

constexpr const char* kScanTheBoard = "scan the board";

class CUnitAdmission {
  public:
    // present: whether the board of a held slot is still plugged in; a station's slots come
    // and go, so that a scan may name one that is not there yet.
    CUnitAdmission(double keepSeconds, bool required, std::function<bool(const PortSlot&)> present,
                   bool station = false);

    // A new board in slot index: true when it may be queued now, with the unit serial it took
    // (if any) in slot.unitSerial; false when it waits for a scan.
    bool Admit(size_t index, PortSlot* slot, double now);
    // A scanned line; what to tell a person.
    std::string Scanned(const std::string& line, const std::vector<PortSlot>& slots, double now);
    // The waiting slots whose state changed, in the order their boards came: Queued when the
    // board got its scan and may start, NotStarted when it was unplugged while it waited;
    // what to tell in *told (the scans dropped).
    std::vector<size_t> Release(std::vector<PortSlot>* slots, double now,
                                std::vector<std::string>* told);
    // A board waits for its scan.
    bool Holding() const { return !m_held.empty(); }
    // The line stops: the waiting boards are not started; their slots.
    std::vector<size_t> StopHolding(std::vector<PortSlot>* slots);
    // Milliseconds until a scan is due to be dropped; -1 when none waits.
    int WaitMs(double now) const { return m_scans.WaitMs(now); }
    const CScanQueue& Scans() const { return m_scans; }
    // Something the window shows changed: a scan came, was taken or was dropped.
    bool TakeScansChanged();
    // The scans waiting, oldest first, as a person reads them: "next board: SN-000123",
    // "slot-2: SN-000124".
    std::vector<std::string> WaitingTexts() const;

  private:
    CScanQueue m_scans;
    bool m_required;
    bool m_station;
    std::function<bool(const PortSlot&)> m_present;
    std::vector<size_t> m_held;
    bool m_scansChanged = false;
};
