#pragma once
// The launcher's one loop: the policy (which port starts when, retries, the stop order) over
// children that are processes, waited on with the signals, standard output and the devices'
// descriptor in one process loop. A station's loop also flashes the devices that appear, and
// runs until it is stopped.

#include <functional>
#include <string>
#include <vector>

#include "line/attempts/port_slot.h"
#include "line/children/fifo_directory.h"
#include "line/devices/device_source.h"
#include "line/records/journal_queue.h"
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
    CJournalQueue& journal;  // keeps a row the journal cannot take, and holds new runs
    ILineView& view;
    COutputQueue& output;  // what the view writes, handed to its reader as it takes it
    CSignalWatch& signals;
    IDeviceSource& devices;  // the ports given, or a station's: devices come and go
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
    LineSetup m_setup;
    std::vector<PortSlot>& m_slots;
    LineServices m_services;
    std::vector<std::string> m_problems;
};
