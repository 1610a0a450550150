#pragma once
// The runner's policy: which port starts when (in queue order, never more than the job limit
// at once), what an ended attempt leaves (its record, a retry where one can help, after its
// delay), and the order of a stop (queued ports keep their last ending, running children are
// stopped gently, and hard on a second stop; or, asked to finish, the running boards end
// and nothing new starts). It sees children, devices, records and time
// through interfaces only.

#include <cstddef>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "line/attempts/port_slot.h"
#include "line/children/child_set.h"
#include "line/devices/device_source.h"
#include "line/runner/attempt_records.h"
#include "line/runner/line_clock.h"
#include "line/units/unit_admission.h"
#include "line/views/line_view.h"

struct PolicySetup {
    int jobs = 1;
    int retries = 0;
    // The wait before a port's first retry; each later one waits twice the one before, a
    // minute at most.
    double firstRetryDelay = 0;
    // Asked before each attempt: why no device may be woken now ("" when one may).
    std::function<std::string()> refusal;
    // Where boards are scanned: a new board takes its scan, or waits for one where required.
    CUnitAdmission* units = nullptr;
    std::string recipeName = {};  // what each attempt's row says it flashed
    std::string recipeVersion = {};
};

struct PolicyParts {
    IChildSet& children;
    IDeviceSource& devices;
    IAttemptRecords& records;
    const ILineClock& clock;
    ILineView& view;
};

class CLinePolicy final : public IChildEvents {
  public:
    CLinePolicy(PolicySetup setup, std::vector<PortSlot>& slots, const PolicyParts& parts);

    // The first look for devices, and the first starts.
    void Begin();
    // After each wake-up: looks for devices where something may have changed (devicesReady:
    // the source's descriptor woke), and starts what may start.
    void Turn(bool devicesReady);
    // A stop signal: the first stops the line in order, the next stops the children hard.
    void StopAsked();
    // The running boards end their runs (their retries too); none is started anew.
    void FinishAsked();
    // Scanned lines: each names a board, which may start now.
    void Scanned(const std::vector<std::string>& lines);
    void EventLine(size_t slot, const std::string& line) override;
    void ChildEnded(size_t slot, const ProcessEnd& end) override;

    // How long the loop may wait before the next Turn though nothing wakes it; -1 for no
    // bound. Refreshes the view.
    int WaitMs();
    // Every port has ended (a station: it was stopped and its children have ended).
    bool Finished() const;
    bool Stopping() const { return m_stopping; }
    bool Finishing() const { return m_finishing; }
    // What went wrong beside the runs (a row the journal refused, a file that could not be
    // made), for standard error and the summary.
    const std::vector<std::string>& Problems() const { return m_problems; }

  private:
    struct Queued {
        size_t slot;
        double notBefore;  // monotonic seconds: a retry's delay
    };

    void LookForDevices();
    void Admit(size_t index);
    // The boards that waited for their scan and have it, or went; the scans dropped, told.
    void ReleaseWaiting(std::vector<std::string> told);
    void StartDue();
    void StartAttempt(size_t index);
    void FailWithoutChild(size_t index, const std::string& why);
    void RecordAttempt(const PortSlot& slot, const AttemptRecord& attempt);
    void SettleSlot(size_t index);
    void Stop();
    void DropQueue();
    void Changed(size_t index, bool stateChanged);
    bool HasRoom() const { return m_running.size() < static_cast<size_t>(m_setup.jobs); }

    PolicySetup m_setup;
    std::vector<PortSlot>& m_slots;
    PolicyParts m_parts;
    std::deque<Queued> m_queue;
    std::set<size_t> m_running;
    std::vector<std::string> m_problems;
    bool m_stopping = false;
    bool m_finishing = false;
    bool m_attemptEnded = false;  // a station looks again: a slot may be armed now
};
