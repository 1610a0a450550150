/*
 * Decides, over the slot vector it shares with its caller, when each port's attempt starts and
 * what an ended attempt leaves. Devices found by LookForDevices enter m_queue through Admit, or
 * are held by the unit admission until their scan arrives. StartDue takes due entries while the
 * job limit and the journal allow, and StartAttempt opens files and starts a child. ChildEnded or
 * FailWithoutChild closes the record and writes its row, then SettleSlot queues a retry or sets
 * the final state; each slot change reaches the view through Changed.
 */
#include "line/runner/line_policy.h"

#include <algorithm>
#include <cmath>

#include "line/attempts/attempt_ending.h"
#include "line/system/attempt_id.h"

namespace {

// However many retries were asked for, none waits longer.
constexpr double kLongestRetryDelaySeconds = 60;

void ResetLiveView(PortSlot* slot) {
    slot->request.clear();
    slot->block = -1;
    slot->blocks = 0;
    slot->percent = -1;
    slot->rate = 0;
}

// Only Ok and Stopped keep their own state; every other result counts as Failed.
SlotState FinalState(const AttemptRecord& attempt) {
    if (attempt.result == AttemptResult::Ok) return SlotState::Ok;
    if (attempt.result == AttemptResult::Stopped) return SlotState::Stopped;
    return SlotState::Failed;
}

// Rounds up so a wait never ends before the due time, e.g. 0.0004 s left gives 1 ms; a due time
// already past gives 0.
int MillisecondsUntil(double due, double now) {
    return static_cast<int>(std::ceil(std::max(0.0, due - now) * 1000));
}

}  // namespace

CLinePolicy::CLinePolicy(PolicySetup setup, std::vector<PortSlot>& slots, const PolicyParts& parts)
    : m_setup(std::move(setup)), m_slots(slots), m_parts(parts) {}

void CLinePolicy::Begin() { LookForDevices(); }

void CLinePolicy::Turn(bool devicesReady) {
    if (m_stopping) return;
    // Zero means the device source's own wait has run out, so it is asked again even without a
    // wake-up.
    const bool due = m_parts.devices.WaitMs(m_parts.clock.Now()) == 0;
    if (!m_finishing && (devicesReady || due || m_attemptEnded)) LookForDevices();
    if (m_setup.units != nullptr && !m_finishing) ReleaseWaiting({});
    StartDue();
    // A list whose journal stays failing ends with the ports it held not started.
    if (!m_parts.devices.Endless() && m_parts.records.GivenUp(m_parts.clock.Now())) DropQueue();
}

void CLinePolicy::StopAsked() {
    // Only Stop sets m_stopping, so the second and every later call reaches the hard stop.
    if (!m_stopping) {
        Stop();
        return;
    }
    // A second Ctrl-C: no more waiting.
    for (size_t index : m_running) m_parts.children.Stop(index, StopForce::Hard);
}

void CLinePolicy::FinishAsked() {
    if (m_stopping) return;
    // Running children go on, and their retries still queue and start, since SettleSlot refuses
    // retries only when stopping.
    m_finishing = true;
    DropQueue();
}

int CLinePolicy::WaitMs() {
    const double now = m_parts.clock.Now();
    // Each source returns -1 for no bound; sooner keeps the smallest non-negative value, so view
    // 500, records -1 and devices 200 give 200.
    int timeout = m_parts.view.Refresh(now);
    const auto sooner = [&timeout](int ms) {
        if (ms >= 0 && (timeout < 0 || ms < timeout)) timeout = ms;
    };
    sooner(m_parts.records.Retry(now));
    if (m_stopping) return timeout;
    if (!m_finishing) sooner(m_parts.devices.WaitMs(now));
    if (m_setup.units != nullptr) sooner(m_setup.units->WaitMs(now));
    // A retry waiting for its time matters only while a child could start.
    if (HasRoom()) {
        for (const Queued& queued : m_queue) sooner(MillisecondsUntil(queued.notBefore, now));
    }
    return timeout;
}

bool CLinePolicy::Finished() const {
    const bool holding = m_setup.units != nullptr && m_setup.units->Holding();
    // A list waits for the journal to take its rows, up to the records' bound.
    const bool allDone =
        m_queue.empty() && !holding && (!m_parts.devices.Endless() || m_finishing) &&
        (m_parts.records.TakesRows() || m_parts.records.GivenUp(m_parts.clock.Now()));
    // Running children always hold back the end; a stop skips the queue, scan and journal
    // conditions.
    return m_running.empty() && (allDone || m_stopping);
}

void CLinePolicy::LookForDevices() {
    m_attemptEnded = false;
    const StationChanges changes = m_parts.devices.Update(m_parts.clock.Now(), &m_slots);
    for (const std::string& line : changes.notices) m_parts.view.Notice(line);
    for (size_t index : changes.toFlash) {
        m_slots[index].retriesLeft = m_setup.retries;
        Admit(index);
    }
    for (size_t index : changes.changed) Changed(index, true);
}

// A new board: it starts when its scan is there or none is required, else waits for one.
void CLinePolicy::Admit(size_t index) {
    CUnitAdmission* units = m_setup.units;
    // False means the units hold the board until its scan comes; it joins the queue later through
    // ReleaseWaiting.
    if (units == nullptr || units->Admit(index, &m_slots[index], m_parts.clock.Now())) {
        m_queue.push_back({index, 0});
    }
    if (units != nullptr && units->TakeScansChanged()) {
        m_parts.view.ScansWaiting(units->WaitingTexts());
    }
}

void CLinePolicy::Scanned(const std::vector<std::string>& lines) {
    if (m_setup.units == nullptr || m_stopping || m_finishing) return;
    std::vector<std::string> told;
    told.reserve(lines.size());
    for (const std::string& line : lines) {
        told.push_back(m_setup.units->Scanned(line, m_slots, m_parts.clock.Now()));
    }
    ReleaseWaiting(std::move(told));
}

void CLinePolicy::ReleaseWaiting(std::vector<std::string> told) {
    CUnitAdmission& units = *m_setup.units;
    for (size_t index : units.Release(&m_slots, m_parts.clock.Now(), &told)) {
        // Only a released board still in the Queued state joins the queue, but every released
        // board is reported changed.
        if (m_slots[index].state == SlotState::Queued) m_queue.push_back({index, 0});
        Changed(index, true);
    }
    if (units.TakeScansChanged()) m_parts.view.ScansWaiting(units.WaitingTexts());
    for (const std::string& text : told) m_parts.view.Notice(text);
}

void CLinePolicy::StartDue() {
    // An entry not yet due is passed over for a later one: with A due at 12, B at 0 and now 10, B
    // starts first.
    while (HasRoom() && m_parts.records.TakesRows()) {
        const double now = m_parts.clock.Now();
        const auto due = std::find_if(m_queue.begin(), m_queue.end(),
                                      [now](const Queued& q) { return q.notBefore <= now; });
        if (due == m_queue.end()) return;
        const size_t index = due->slot;
        m_queue.erase(due);
        StartAttempt(index);
    }
}

void CLinePolicy::StartAttempt(size_t index) {
    PortSlot& slot = m_slots[index];
    AttemptRecord& a = slot.attempts.emplace_back();
    a.id = NewAttemptId();
    // Counts from the current device's first attempt: with three earlier records and
    // deviceFirstAttempt 3, the fourth record gets number 1, while files are named by the count
    // over all devices.
    a.number = static_cast<int>(slot.attempts.size() - slot.deviceFirstAttempt);
    a.startedUtc = m_parts.clock.UtcNow();
    a.startedSeconds = m_parts.clock.Now();
    a.unitSerial = slot.unitSerial;
    a.recipeName = m_setup.recipeName;
    a.recipeVersion = m_setup.recipeVersion;
    ResetLiveView(&slot);
    slot.retryAt = 0;
    // The record exists before the refusal is asked, so a refused attempt is still ended, recorded
    // and settled like any other.
    if (m_setup.refusal) {
        const std::string refused = m_setup.refusal();
        if (!refused.empty()) {
            FailWithoutChild(index, refused);
            return;
        }
    }

    ChildOutputs outputs;
    const std::string error =
        m_parts.records.Open(slot, static_cast<int>(slot.attempts.size()), &a.files, &outputs);
    if (!error.empty()) {
        FailWithoutChild(index, error);
        return;
    }
    const ChildStarted child = m_parts.children.Start(index, slot.port, std::move(outputs));
    if (child.pid < 0) {
        FailWithoutChild(index, child.error);
        return;
    }
    a.pid = child.pid;
    a.why = child.error;  // the child ends at once when its channels could not be made
    m_running.insert(index);
    slot.state = SlotState::Starting;
    Changed(index, true);
}

void CLinePolicy::FailWithoutChild(size_t index, const std::string& why) {
    PortSlot& slot = m_slots[index];
    AttemptRecord& a = slot.attempts.back();
    a.result = AttemptResult::Failed;
    a.exitStatus = kCouldNotRunStatus;
    a.why = why;
    a.endedUtc = m_parts.clock.UtcNow();
    a.endedSeconds = m_parts.clock.Now();
    // The row is written, the problem noted under the slot's name, and SettleSlot may still queue
    // a retry if RetryCanHelp allows.
    RecordAttempt(slot, a);
    m_problems.push_back(slot.slot + ": " + why);
    SettleSlot(index);
}

void CLinePolicy::EventLine(size_t index, const std::string& line) {
    // Parsing without exceptions yields a discarded value for a line that is not valid JSON.
    Event event = Event::parse(line, nullptr, false);
    if (event.is_discarded()) return;  // the file keeps it; nothing to follow in it
    PortSlot& slot = m_slots[index];
    const EventEffect effect = ApplyEvent(event, &slot);
    if (effect != EventEffect::None) Changed(index, effect == EventEffect::StateChanged);
    m_parts.view.EventArrived(index, static_cast<int>(slot.attempts.size()), event);
}

void CLinePolicy::ChildEnded(size_t index, const ProcessEnd& end) {
    // Removed first so the freed job counts when the next Turn starts queued ports.
    m_running.erase(index);
    PortSlot& slot = m_slots[index];
    AttemptRecord& a = slot.attempts.back();
    a.endedUtc = m_parts.clock.UtcNow();
    a.endedSeconds = m_parts.clock.Now();
    CompleteAttempt(&a, end);
    // Hashes and the devices' note come before the row, since both change the record the row is
    // made from.
    m_parts.records.TakeHashes(&a);
    m_parts.devices.NoteEnding(index, slot, &a);
    RecordAttempt(slot, a);
    SettleSlot(index);
}

void CLinePolicy::RecordAttempt(const PortSlot& slot, const AttemptRecord& attempt) {
    std::string error = m_parts.records.Record(slot, attempt);
    if (!error.empty()) m_problems.push_back(std::move(error));
}

void CLinePolicy::SettleSlot(size_t index) {
    m_attemptEnded = true;
    PortSlot& slot = m_slots[index];
    const AttemptRecord& a = slot.attempts.back();
    if (!m_stopping && slot.retriesLeft > 0 && RetryCanHelp(a)) {
        // The delay doubles per earlier retry, capped at 60 s: with a 1 s first delay the waits
        // are 1, 2, 4 s, and an eighth retry waits 60, not 128.
        const int earlierRetries = m_setup.retries - slot.retriesLeft;
        --slot.retriesLeft;
        const double delay = std::min(m_setup.firstRetryDelay * std::pow(2.0, earlierRetries),
                                      kLongestRetryDelaySeconds);
        slot.state = SlotState::Queued;
        slot.retryAt = delay > 0 ? m_parts.clock.Now() + delay : 0;
        m_queue.push_back({index, m_parts.clock.Now() + delay});
    } else {
        slot.state = FinalState(a);
    }
    Changed(index, true);
}

void CLinePolicy::Stop() {
    // Set before the queue is dropped and children are stopped, so slots settled when these
    // children end get no retry.
    m_stopping = true;
    DropQueue();
    for (size_t index : m_running) {
        PortSlot& slot = m_slots[index];
        slot.attempts.back().stopAsked = true;
        m_parts.children.Stop(index, StopForce::Gently);
        slot.state = SlotState::Stopping;
        Changed(index, true);
    }
}

void CLinePolicy::DropQueue() {
    for (const Queued& queued : m_queue) {
        PortSlot& slot = m_slots[queued.slot];
        // A port waiting for another attempt keeps how its last one ended.
        slot.state =
            slot.attempts.empty() ? SlotState::NotStarted : FinalState(slot.attempts.back());
        Changed(queued.slot, true);
    }
    m_queue.clear();
    if (m_setup.units == nullptr) return;
    for (size_t index : m_setup.units->StopHolding(&m_slots)) Changed(index, true);
}

void CLinePolicy::Changed(size_t index, bool stateChanged) {
    m_parts.view.SlotChanged(index, stateChanged);
}
