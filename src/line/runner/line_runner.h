#pragma once
// The launcher's one loop: starts a child per port as slots free up, copies their streams,
// follows their events, records each attempt as it ends, retries where that can help, and
// stops every run in order on a stop signal. A station's loop also flashes the devices that
// appear, and runs until it is stopped.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "line/attempts/port_slot.h"
#include "line/children/fifo_directory.h"
#include "line/children/running_child.h"
#include "line/devices/station_watch.h"
#include "line/records/file_hashes.h"
#include "line/records/journal.h"
#include "line/records/output_folder.h"
#include "line/system/signal_watch.h"
#include "line/units/scan_input.h"
#include "line/units/unit_admission.h"
#include "line/views/line_view.h"
#include "line/views/output_queue.h"
#include "platform/program_settings.h"

struct LineSetup {
    std::string program;           // orvaneflash's path
    std::vector<std::string> env;  // the children's environment
    std::string station;
    int jobs = 1;
    int retries = 0;
    // A station's word on standard error that it watches, once it looked the first time.
    std::string watchingText;
    // What a pinned folder adds; a launch without one leaves them empty.
    // Asked before each attempt: why no device may be woken now ("" when one may).
    std::function<std::string()> refusal = {};
    std::string recipeName = {};  // what each attempt's row says it flashed
    std::string recipeVersion = {};
    std::string workFolder = {};  // the children's --dir; empty: the current directory
};

struct LineServices {
    const CProgramSettings& settings;
    const CFifoDirectory& fifos;
    const COutputFolder& folder;
    CJournal& journal;
    ILineView& view;
    COutputQueue& output;  // what the view writes, handed to its reader as it takes it
    CSignalWatch& signals;
    CStationWatch* station = nullptr;  // a station's: the devices come and go while it runs
    // Where boards are scanned: which unit each board is, and whether it may start.
    CUnitAdmission* units = nullptr;
    CScanInput* scans = nullptr;
};

class CLineRunner {
  public:
    CLineRunner(LineSetup setup, std::vector<PortSlot>& slots, const LineServices& services);

    // Runs until every port has ended (a station: until stopped); true when a stop signal
    // ended the line.
    bool Run();
    // What went wrong beside the runs (a row the journal refused, a file that could not be
    // made), for standard error and the summary.
    const std::vector<std::string>& Problems() const { return m_problems; }

  private:
    void StartQueued();
    void StartAttempt(size_t index);
    void FailWithoutChild(size_t index, const std::string& why);
    void WaitAndHandle();
    void LookForDevices();
    void HandleSignals();
    void ReapEnded();
    void EndAttempt(size_t runningIndex, int waitStatus);
    void RecordAttempt(const PortSlot& slot, const AttemptRecord& attempt);
    void SettleSlot(size_t index);
    void OnEventLine(size_t index, const std::string& line);
    void Stop();
    // The running boards end their runs (their retries too); none is started anew.
    void FinishRunning();
    void DropQueue();
    void KillAll();
    void Changed(size_t index, bool stateChanged);
    void Admit(size_t index);
    void TakeScans(const std::vector<pollfd>& fds, size_t first);

    LineSetup m_setup;
    std::vector<PortSlot>& m_slots;
    LineServices m_services;
    CFileHashes m_hashes;
    std::deque<size_t> m_queue;
    std::vector<std::unique_ptr<CRunningChild>> m_running;
    std::vector<std::string> m_problems;
    bool m_stopping = false;
    bool m_finishing = false;
    bool m_childEnded = false;
    bool m_attemptEnded = false;  // a station looks again: a slot may be armed now
};
