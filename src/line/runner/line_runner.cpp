#include "line/runner/line_runner.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>

#include "line/attempts/attempt_ending.h"
#include "line/children/child_spawn.h"
#include "line/records/journal_row.h"
#include "line/system/attempt_id.h"
#include "line/system/utc_time.h"

namespace {

constexpr size_t kStreamsPerChild = 3;
constexpr size_t kStationFd = 2;
constexpr size_t kFirstChildFd = 3;  // after the signals, standard output and the station

void ResetLiveView(PortSlot* slot) {
    slot->request.clear();
    slot->block = -1;
    slot->blocks = 0;
    slot->percent = -1;
    slot->rate = 0;
}

SlotState FinalState(const AttemptRecord& attempt) {
    if (attempt.result == "ok") return SlotState::Ok;
    if (attempt.result == "stopped") return SlotState::Stopped;
    return SlotState::Failed;
}

}  // namespace

CLineRunner::CLineRunner(LineSetup setup, std::vector<PortSlot>& slots,
                         const LineServices& services)
    : m_setup(std::move(setup)), m_slots(slots), m_services(services) {
    for (size_t i = 0; i < m_slots.size(); ++i) {
        m_slots[i].retriesLeft = m_setup.retries;
        Admit(i);
    }
}

bool CLineRunner::Run() {
    if (m_services.station != nullptr) {
        LookForDevices();
        std::fputs(m_setup.watchingText.c_str(), stderr);
    }
    for (;;) {
        if (!m_stopping) StartQueued();
        const bool holding = m_services.units != nullptr && m_services.units->Holding();
        const bool allDone =
            m_queue.empty() && !holding && (m_services.station == nullptr || m_finishing);
        if (m_running.empty() && (allDone || m_stopping)) break;
        WaitAndHandle();
    }
    m_services.view.Finish(MonotonicSeconds());
    return m_stopping;
}

void CLineRunner::StartQueued() {
    while (!m_queue.empty() && m_running.size() < static_cast<size_t>(m_setup.jobs)) {
        const size_t index = m_queue.front();
        m_queue.pop_front();
        StartAttempt(index);
    }
}

void CLineRunner::StartAttempt(size_t index) {
    PortSlot& slot = m_slots[index];
    AttemptRecord& a = slot.attempts.emplace_back();
    a.id = NewAttemptId();
    a.number = static_cast<int>(slot.attempts.size() - slot.deviceFirstAttempt);
    a.startedUtc = Rfc3339Utc(WallClock::now());
    a.startedSeconds = MonotonicSeconds();
    a.unitSerial = slot.unitSerial;
    a.recipeName = m_setup.recipeName;
    a.recipeVersion = m_setup.recipeVersion;
    ResetLiveView(&slot);
    if (m_setup.refusal) {
        const std::string refused = m_setup.refusal();
        if (!refused.empty()) {
            FailWithoutChild(index, refused);
            return;
        }
    }

    std::string error =
        m_services.folder.NameAttemptFiles(slot, static_cast<int>(slot.attempts.size()), &a.files);
    CUniqueFd logFile;
    CUniqueFd eventsFile;
    CUniqueFd errorsFile;
    if (error.empty()) logFile = CreateRecordFile(a.files.log, &error);
    if (error.empty()) eventsFile = CreateRecordFile(a.files.events, &error);
    if (error.empty()) errorsFile = CreateRecordFile(a.files.errors, &error);
    if (!error.empty()) {
        FailWithoutChild(index, error);
        return;
    }

    SpawnRequest request;
    request.argv = {m_setup.program, "port=" + slot.port, "noninteractive",
                    "--events=fd:" + std::to_string(kEventsFd)};
    if (!m_setup.workFolder.empty()) request.argv.push_back("--dir=" + m_setup.workFolder);
    request.env = m_setup.env;
    request.stderrFd = errorsFile.Get();
    request.signalMask = m_services.signals.MaskBefore();
    SpawnedChild child;
    error = SpawnFlashChild(request, m_services.fifos, &child);
    if (child.pid < 0) {
        FailWithoutChild(index, error);
        return;
    }
    a.pid = child.pid;
    a.why = error;  // the child ends at once when its channels could not be made
    m_running.push_back(std::make_unique<CRunningChild>(
        index, child, std::move(logFile), std::move(eventsFile), std::move(errorsFile)));
    slot.state = SlotState::Starting;
    Changed(index, true);
}

void CLineRunner::FailWithoutChild(size_t index, const std::string& why) {
    PortSlot& slot = m_slots[index];
    AttemptRecord& a = slot.attempts.back();
    a.result = "failed";
    a.exitStatus = kCouldNotRunStatus;
    a.why = why;
    a.endedUtc = Rfc3339Utc(WallClock::now());
    a.endedSeconds = MonotonicSeconds();
    RecordAttempt(slot, a);
    m_problems.push_back(slot.slot + ": " + why);
    SettleSlot(index);
}

void CLineRunner::WaitAndHandle() {
    CStationWatch* station = m_stopping || m_finishing ? nullptr : m_services.station;
    std::vector<pollfd> fds{{m_services.signals.Fd(), POLLIN, 0},
                            m_services.output.PollEntry(),
                            {station != nullptr ? station->Fd() : -1, POLLIN, 0}};
    for (const auto& child : m_running) child->AddPollFds(&fds);
    const size_t scanFds = fds.size();
    if (m_services.scans != nullptr) m_services.scans->AddPollFds(&fds);
    int timeout = m_services.view.Refresh(MonotonicSeconds());
    const int scanDue =
        m_services.units != nullptr ? m_services.units->WaitMs(MonotonicSeconds()) : -1;
    if (scanDue >= 0 && (timeout < 0 || scanDue < timeout)) timeout = scanDue;
    const int settling = station != nullptr ? station->WaitMs(MonotonicSeconds()) : -1;
    if (settling >= 0 && (timeout < 0 || settling < timeout)) timeout = settling;
    if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) return;
    if (fds[0].revents != 0) HandleSignals();
    if (fds[1].revents != 0) m_services.output.Pump();
    for (size_t i = 0; i < m_running.size(); ++i) {
        const size_t slotIndex = m_running[i]->SlotIndex();
        m_running[i]->ReadReady(fds, kFirstChildFd + i * kStreamsPerChild,
                                [&](const std::string& line) { OnEventLine(slotIndex, line); });
    }
    if (m_childEnded) ReapEnded();
    if (m_services.units != nullptr && !m_stopping) TakeScans(fds, scanFds);
    if (station == nullptr || m_stopping) return;
    const bool due = station->WaitMs(MonotonicSeconds()) == 0;
    if (fds[kStationFd].revents != 0 || due || m_attemptEnded) LookForDevices();
}

void CLineRunner::LookForDevices() {
    m_attemptEnded = false;
    const StationChanges changes = m_services.station->Update(MonotonicSeconds(), &m_slots);
    for (const std::string& line : changes.notices) m_services.view.Notice(line);
    for (size_t index : changes.toFlash) {
        m_slots[index].retriesLeft = m_setup.retries;
        Admit(index);
    }
    for (size_t index : changes.changed) Changed(index, true);
}

void CLineRunner::HandleSignals() {
    for (int signal : m_services.signals.Take()) {
        if (signal == SIGCHLD) {
            m_childEnded = true;
        } else if (signal == SIGWINCH) {
            m_services.view.Resized();
        } else if (signal == SIGUSR1) {
            FinishRunning();
        } else if (m_stopping) {
            KillAll();  // a second Ctrl-C: no more waiting
        } else {
            Stop();
        }
    }
}

void CLineRunner::ReapEnded() {
    m_childEnded = false;
    for (size_t i = 0; i < m_running.size();) {
        int status = 0;
        const pid_t pid = waitpid(m_running[i]->Pid(), &status, WNOHANG);
        if (pid == m_running[i]->Pid()) {
            EndAttempt(i, status);  // removes it from m_running
        } else {
            ++i;
        }
    }
}

void CLineRunner::EndAttempt(size_t runningIndex, int waitStatus) {
    std::unique_ptr<CRunningChild> child = std::move(m_running[runningIndex]);
    m_running.erase(m_running.begin() + static_cast<std::ptrdiff_t>(runningIndex));
    const size_t index = child->SlotIndex();
    child->ReadRest([&](const std::string& line) { OnEventLine(index, line); });
    child.reset();  // its descriptors closed and its channels removed

    PortSlot& slot = m_slots[index];
    AttemptRecord& a = slot.attempts.back();
    a.endedUtc = Rfc3339Utc(WallClock::now());
    a.endedSeconds = MonotonicSeconds();
    CompleteAttempt(&a, waitStatus);
    a.algorithmSha256 = m_hashes.Sha256(a.algorithmFile);
    a.imageSha256 = m_hashes.Sha256(a.imageFile);
    if (m_services.station != nullptr) m_services.station->NoteEnding(index, slot, &a);
    RecordAttempt(slot, a);
    SettleSlot(index);
}

void CLineRunner::RecordAttempt(const PortSlot& slot, const AttemptRecord& attempt) {
    std::string error;
    const JournalRow row = MakeJournalRow(m_setup.station, slot, attempt, m_services.settings);
    if (!m_services.journal.Add(row, &error)) m_problems.push_back(error);
}

void CLineRunner::SettleSlot(size_t index) {
    m_attemptEnded = true;
    PortSlot& slot = m_slots[index];
    const AttemptRecord& a = slot.attempts.back();
    if (!m_stopping && slot.retriesLeft > 0 && RetryCanHelp(a)) {
        --slot.retriesLeft;
        slot.state = SlotState::Queued;
        m_queue.push_back(index);
    } else {
        slot.state = FinalState(a);
    }
    Changed(index, true);
}

void CLineRunner::OnEventLine(size_t index, const std::string& line) {
    Event event = Event::parse(line, nullptr, false);
    if (event.is_discarded()) return;  // the file keeps it; nothing to follow in it
    PortSlot& slot = m_slots[index];
    const EventEffect effect = ApplyEvent(event, &slot);
    if (effect != EventEffect::None) Changed(index, effect == EventEffect::StateChanged);
    m_services.view.EventArrived(index, static_cast<int>(slot.attempts.size()), event);
}

void CLineRunner::FinishRunning() {
    if (m_stopping) return;
    m_finishing = true;
    DropQueue();
}

void CLineRunner::DropQueue() {
    for (size_t index : m_queue) {
        PortSlot& slot = m_slots[index];
        // A port waiting for another attempt keeps how its last one ended.
        slot.state =
            slot.attempts.empty() ? SlotState::NotStarted : FinalState(slot.attempts.back());
        Changed(index, true);
    }
    m_queue.clear();
    if (m_services.units != nullptr) {
        for (size_t index : m_services.units->StopHolding(&m_slots)) Changed(index, true);
    }
}

void CLineRunner::Stop() {
    m_stopping = true;
    DropQueue();
    for (const auto& child : m_running) {
        PortSlot& slot = m_slots[child->SlotIndex()];
        slot.attempts.back().stopAsked = true;
        // The whole group: orvaneflash ends its run in order, closing the port.
        kill(-child->Pid(), SIGTERM);
        slot.state = SlotState::Stopping;
        Changed(child->SlotIndex(), true);
    }
}

void CLineRunner::KillAll() {
    for (const auto& child : m_running) kill(-child->Pid(), SIGKILL);
}

// A new board: it starts when its scan is there or none is required, else waits for one.
void CLineRunner::Admit(size_t index) {
    if (m_services.units == nullptr ||
        m_services.units->Admit(index, &m_slots[index], MonotonicSeconds())) {
        m_queue.push_back(index);
    }
    if (m_services.units != nullptr && m_services.units->TakeScansChanged()) {
        m_services.view.ScansWaiting(m_services.units->WaitingTexts());
    }
}

void CLineRunner::TakeScans(const std::vector<pollfd>& fds, size_t first) {
    CUnitAdmission& units = *m_services.units;
    std::vector<std::string> told;
    if (m_services.scans != nullptr) {
        for (const std::string& line : m_services.scans->ReadReady(fds, first)) {
            told.push_back(units.Scanned(line, m_slots, MonotonicSeconds()));
        }
    }
    for (size_t index : units.Release(&m_slots, MonotonicSeconds(), &told)) {
        if (m_slots[index].state == SlotState::Queued) m_queue.push_back(index);
        Changed(index, true);
    }
    if (units.TakeScansChanged()) m_services.view.ScansWaiting(units.WaitingTexts());
    for (const std::string& text : told)
        std::fputs(("orvaneflash-line: " + text + "\n").c_str(), stderr);
}

void CLineRunner::Changed(size_t index, bool stateChanged) {
    m_services.view.SlotChanged(index, stateChanged);
}
