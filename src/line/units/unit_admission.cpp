/*
 * Decides whether a newly plugged board may start and ties it to a waiting scan. Admit takes a
 * scan for the slot at once; when scans are required and none waits, the slot is marked Waiting
 * and its index held. Release, called as time passes or scans arrive, first expires old scans. It
 * then frees held slots whose board was unplugged or that now find a scan. A flag records each
 * change in the waiting scans until TakeScansChanged reads and clears it.
 */
#include "line/units/unit_admission.h"

#include <cmath>
#include <utility>

namespace {

std::string Seconds(double seconds) { return std::to_string(std::lround(seconds)) + " s"; }

}  // namespace

CUnitAdmission::CUnitAdmission(double keepSeconds, bool required,
                               std::function<bool(const PortSlot&)> present, bool station)
    : m_scans(keepSeconds),
      m_required(required),
      m_station(station),
      m_present(std::move(present)) {}

bool CUnitAdmission::Admit(size_t index, PortSlot* slot, double now) {
    const std::optional<std::string> serial = m_scans.Take(slot->slot, now);
    // Without a scan the serial is cleared, so a board never keeps an earlier unit's serial.
    slot->unitSerial = serial.value_or("");
    if (serial) m_scansChanged = true;
    if (serial || !m_required) return true;
    slot->state = SlotState::Waiting;
    slot->note = kScanTheBoard;
    m_held.push_back(index);
    return false;
}

std::string CUnitAdmission::Scanned(const std::string& line, const std::vector<PortSlot>& slots,
                                    double now) {
    std::vector<std::string> names;
    names.reserve(slots.size());
    for (const PortSlot& slot : slots) names.push_back(slot.slot);
    m_scansChanged = true;
    // A station passes no slot list, so a scan may name a slot whose board is not plugged in yet.
    return m_scans.Add(line, m_station ? nullptr : &names, now);
}

std::vector<size_t> CUnitAdmission::Release(std::vector<PortSlot>* slots, double now,
                                            std::vector<std::string>* told) {
    // Expiring first means a scan past its time is dropped here before any held slot can take it.
    for (const PendingScan& dropped : m_scans.Expire(now)) {
        m_scansChanged = true;
        told->push_back("scan " + dropped.code + " dropped: no board " +
                        (dropped.slot.empty() ? "" : "in " + dropped.slot + " ") +
                        "took it within " + Seconds(m_scans.KeepSeconds()));
    }
    std::vector<size_t> released;
    std::vector<size_t> stillHeld;
    for (size_t index : m_held) {
        PortSlot& slot = (*slots)[index];
        if (!m_present(slot)) {
            slot.state = SlotState::NotStarted;
            slot.note.clear();
            released.push_back(index);  // its slot is to be shown again
            continue;
        }
        const std::optional<std::string> serial = m_scans.Take(slot.slot, now);
        if (!serial) {
            stillHeld.push_back(index);
            continue;
        }
        m_scansChanged = true;
        slot.unitSerial = *serial;
        slot.state = SlotState::Queued;
        slot.note.clear();
        released.push_back(index);
    }
    // Held slots keep their arrival order, so the earliest held board is offered scans first.
    m_held = std::move(stillHeld);
    return released;
}

std::vector<size_t> CUnitAdmission::StopHolding(std::vector<PortSlot>* slots) {
    for (size_t index : m_held) {
        (*slots)[index].state = SlotState::NotStarted;
        (*slots)[index].note.clear();
    }
    return std::exchange(m_held, {});
}

std::vector<std::string> CUnitAdmission::WaitingTexts() const {
    std::vector<std::string> texts;
    for (const PendingScan& scan : m_scans.Pending()) {
        texts.push_back((scan.slot.empty() ? std::string("next board") : scan.slot) + ": " +
                        scan.code);
    }
    return texts;
}

bool CUnitAdmission::TakeScansChanged() {
    const bool changed = m_scansChanged;
    m_scansChanged = false;
    return changed;
}
