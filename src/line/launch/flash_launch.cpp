#include "line/launch/flash_launch.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <iostream>
#include <optional>

#include "app/app_name.h"
#include "line/attempts/device_counts.h"
#include "line/children/fifo_directory.h"
#include "line/database/database_forwarder.h"
#include "line/database/database_set_aside.h"
#include "line/database/database_target.h"
#include "line/devices/port_identity.h"
#include "line/devices/station_watch.h"
#include "line/front_end/front_end.h"
#include "line/launch/child_environment.h"
#include "line/launch/database_state_view.h"
#include "line/launch/launch_messages.h"
#include "line/launch/launch_outcome.h"
#include "line/launch/password_argument.h"
#include "line/launch/prestart_checks.h"
#include "line/launch/retry_command.h"
#include "line/launch/work_folder.h"
#include "line/recipes/folder_pin.h"
#include "line/records/journal.h"
#include "line/records/journal_path.h"
#include "line/records/journal_queue.h"
#include "line/records/output_folder.h"
#include "line/records/summary_files.h"
#include "line/runner/line_runner.h"
#include "line/system/host_facts.h"
#include "line/system/open_file_limit.h"
#include "line/system/program_path.h"
#include "line/system/signal_watch.h"
#include "line/system/unique_fd.h"
#include "line/system/utc_time.h"
#include "line/units/scan_input.h"
#include "line/units/unit_admission.h"
#include "line/units/unit_counts.h"
#include "line/views/output_queue.h"

namespace {

// How long the end waits for a slow reader of standard output to take the rest of the view.
constexpr int kOutputDrainMs = 10000;
// How long the end of a launch waits for rows that have not reached the shared database;
// what is left waits in the journal for the next launch. A stop wants the launcher gone.
constexpr auto kDatabaseEndWait = std::chrono::milliseconds(10000);
constexpr auto kDatabaseStopWait = std::chrono::milliseconds(1000);

// What a launch works with, found before anything is created.
struct LaunchPlan {
    std::optional<DatabaseTarget> database;
    std::string program;
    std::optional<CProgramSettings> settings;
    std::vector<PortSlot> slots;
    std::unique_ptr<CStationWatch> watcher;  // with --watch: the folders a station watches
    std::unique_ptr<CFolderPin> pin;         // the approved files, when only they may be sent
    std::string workFolder;                  // where the runs work; empty: the current directory
    std::unique_ptr<CScanInput> scans;
    std::unique_ptr<CUnitAdmission> units;
};

// Where a launch records what happened.
struct LaunchRecords {
    std::unique_ptr<CFifoDirectory> fifos;
    std::optional<COutputFolder> folder;
    std::unique_ptr<CJournal> journal;
    std::unique_ptr<CJournalQueue> journalQueue;
    // Every row reaches the shared database after the journal has it, never holding a run.
    std::unique_ptr<CDatabaseForwarder> forwarder;
    size_t refusedTold = 0;  // the rows the database refused earlier, named at the start
};

std::string StationName(const LineOptions& options) {
    return options.station.empty() ? HostName() : options.station;
}

// The program, its settings and the ports; the status to end with when one cannot be used.
std::optional<int> MakePlan(const LineOptions& options, LaunchPlan* plan) {
    std::string error;
    if (!options.database.empty()) {
        plan->database = ReadDatabaseTarget(options.database, StationName(options), &error);
        if (!plan->database) return EndWith(error, LineExitStatus::Usage);
    }
    plan->program = FindFlashProgram(options.program, &error);
    if (plan->program.empty()) return EndWith(error, LineExitStatus::NotStarted);
    std::optional<PinnedFolder> pinned =
        ChoosePinnedFolder(options, plan->database ? &*plan->database : nullptr, &error);
    if (!pinned) return EndWith(error, LineExitStatus::NotStarted);
    plan->workFolder = pinned->folder;
    plan->pin = std::move(pinned->pin);
    {
        // The children read the settings file named after the program, in their folder.
        const CInFolder inFolder(plan->workFolder);
        if (!inFolder.Problem().empty())
            return EndWith(inFolder.Problem(), LineExitStatus::NotStarted);
        plan->settings = CProgramSettings::Read(AppNameFromPath(plan->program));
    }
    if (options.watch) {
        const StationRules rules{SettleSeconds(), options.now, options.matches};
        plan->watcher = CStationWatch::Create(options.ports, rules, &error);
        if (!plan->watcher) return EndWith(error, LineExitStatus::Usage);
    } else {
        error = IdentifyPorts(options.ports, *plan->settings, &plan->slots);
        if (!error.empty()) return EndWith(error, LineExitStatus::Usage);
    }
    {
        const CInFolder inFolder(plan->workFolder);
        if (!PassChecks(*plan->settings, options.force, options.strict) ||
            (plan->pin && !PinHolds(*plan->pin, *plan->settings))) {
            return StatusValue(LineExitStatus::NotStarted);
        }
    }
    AddUsbIdentities(&plan->slots);
    // The station window always takes scans: a scanner is a keyboard.
    if (!options.scans.empty() || options.requireScan || options.window) {
        plan->scans = CScanInput::Open(options.scans, &error);
        if (!plan->scans) return EndWith(error, LineExitStatus::Usage);
        // A station's board that went while it waited for its scan is not flashed.
        const bool watching = options.watch;
        plan->units = std::make_unique<CUnitAdmission>(
            options.scanKeepSeconds, options.requireScan,
            [watching](const PortSlot& slot) {
                return !watching || access(slot.port.c_str(), F_OK) == 0;
            },
            watching);
    }
    return std::nullopt;
}

std::optional<int> OpenRecords(const LineOptions& options, const LaunchPlan& plan,
                               WallClock::time_point started, LaunchFacts* facts,
                               LaunchRecords* records) {
    std::string error;
    records->fifos = CFifoDirectory::Create(&error);
    if (!records->fifos) return EndWith(error, LineExitStatus::NotStarted);
    records->folder = COutputFolder::Make(options.outDir, started, &error);
    if (!records->folder) return EndWith(error, LineExitStatus::NotStarted);
    facts->folder = records->folder->Path();
    facts->journal = options.journalPath;
    if (facts->journal.empty()) {
        const std::optional<std::string> shared = StationJournalPath(facts->station, true, &error);
        if (!shared)
            return EndWith(error + "; name one with --journal", LineExitStatus::NotStarted);
        facts->journal = *shared;
    }
    records->journal = CJournal::Open(facts->journal, &error);
    if (!records->journal) return EndWith(error, LineExitStatus::NotStarted);
    facts->journal = records->journal->Path();
    records->journalQueue =
        std::make_unique<CJournalQueue>(*records->journal, JournalWaitSeconds());
    if (plan.database) {
        const std::vector<std::string> setAside = SetAsideLines(facts->journal, *plan.database);
        for (const std::string& line : setAside) Tell(line);
        records->refusedTold = setAside.size();
        records->forwarder = std::make_unique<CDatabaseForwarder>(*plan.database, facts->journal);
        records->journal->OnAdded([forwarder = records->forwarder.get()] { forwarder->Nudge(); });
    }
    return std::nullopt;
}

LaunchFacts StartFacts(const LineOptions& options, const LaunchPlan& plan,
                       WallClock::time_point started) {
    LaunchFacts facts;
    facts.version = ORVANE_VERSION;
    facts.station = StationName(options);
    facts.directory = CurrentDirectory();
    facts.program = plan.program;
    facts.startedUtc = Rfc3339Utc(started);
    return facts;
}

// The summary files, the problems and the ending lines, once every run has ended.
void Conclude(const LineOptions& options, LaunchPlan& plan, LaunchRecords& records,
              LaunchFacts& facts, LineExitStatus status, bool stopped) {
    facts.endedUtc = Rfc3339Utc(WallClock::now());
    facts.exitStatus = StatusValue(status);
    facts.stopped = stopped;
    if (options.watch) {
        facts.countsLine = "Devices: " + CountsText(CountDevices(plan.slots)) + ".";
    }
    const std::string units = UnitCountsText(CountUnits(plan.slots));
    if (!units.empty()) {
        facts.countsLine =
            (facts.countsLine.empty() ? CountsLine(plan.slots) : facts.countsLine) + " " + units;
    }
    if (!options.watch) {
        facts.retryCommand = RetryCommand(plan.slots, options, facts.journal);
    }
    if (records.forwarder) {
        // A stop that comes while the rows are still going ends the wait for them; a child's
        // end (SIGCHLD) does not. The signals stay pending for the launcher's own watch.
        sigset_t stops;
        sigemptyset(&stops);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, signal);
        const CUniqueFd stopFd(signalfd(-1, &stops, SFD_NONBLOCK | SFD_CLOEXEC));
        const ForwardingReport report =
            records.forwarder->Finish(stopped ? kDatabaseStopWait : kDatabaseEndWait, stopFd.Get());
        facts.database = ForwardingLine(plan.database->shown, report);
        if (report.waiting != 0 || !report.refused.empty())
            facts.problems.push_back("shared database " + facts.database);
    }
    std::string error;
    for (const auto& [name, text] : {std::pair{"summary.txt", SummaryText(plan.slots, facts)},
                                     std::pair{"summary.json", SummaryJson(plan.slots, facts)}}) {
        if (!ReplaceFile(records.folder->File(name), text, &error)) {
            facts.problems.push_back(error);
        }
    }
    for (const std::string& problem : facts.problems) Tell(problem);
}

void ShowEnding(const std::string& ending, ViewKind viewKind, COutputQueue& output) {
    if (viewKind == ViewKind::Json) {
        std::cerr << ending;
    } else {
        output.Write(ending);
    }
    output.Drain(kOutputDrainMs);
    if (output.DroppedBytes() > 0) {
        Tell("standard output's reader did not keep up; " + std::to_string(output.DroppedBytes()) +
             " bytes of the view were dropped (the output folder holds everything)");
    }
}

}  // namespace

int FlashLaunch(const LineOptions& options, int& argc, char** argv) {
    LaunchPlan plan;
    if (const std::optional<int> status = MakePlan(options, &plan)) return *status;
    // Before any helper process is forked, so that none carries it in its arguments.
    if (plan.database) HideDatabasePassword(argc, argv, *plan.database);
    const WallClock::time_point started = WallClock::now();
    LaunchFacts facts = StartFacts(options, plan, started);
    LaunchRecords records;
    if (const std::optional<int> status = OpenRecords(options, plan, started, &facts, &records)) {
        return *status;
    }

    const std::string room = EnsureOpenFileRoom(JobCount(options));
    if (!room.empty()) Tell(room);
    CSignalWatch signals;
    const ViewKind viewKind = ChooseView(STDOUT_FILENO, options.json);
    COutputQueue output(STDOUT_FILENO);
    const std::unique_ptr<IFrontEnd> frontEnd =
        MakeFrontEnd(options.window, argc, argv, signals, viewKind, output);
    // The window's header says which approved files the station flashes.
    const std::string shownStation =
        plan.pin ? facts.station + "  ·  " + plan.pin->Name() + " version " + plan.pin->Version()
                 : facts.station;
    std::unique_ptr<ILineView> view = frontEnd->MakeView(plan.slots, shownStation, options.watch);
    if (records.forwarder) {
        view = WithDatabaseState(std::move(view), *records.forwarder, plan.database->shown,
                                 records.refusedTold);
    }
    if (plan.scans && frontEnd->ScanFd() >= 0) plan.scans->AddFd(frontEnd->ScanFd());
    LineSetup setup{plan.program,    ChildEnvironment(ProcessEnvironment(), records.fifos->Path()),
                    facts.station,   JobCount(options),
                    options.retries, options.watch ? WatchingText(options) : ""};
    if (plan.pin) {
        setup.refusal = [&plan] {
            const std::vector<std::string> findings = plan.pin->Check(*plan.settings);
            return findings.empty() ? std::string() : NotWokenText(findings);
        };
        setup.recipeName = plan.pin->Name();
        setup.recipeVersion = plan.pin->Version();
    }
    setup.workFolder = plan.workFolder;
    records.journalQueue->OnTrouble([&view](const std::string& why) { view->LineHeld(why); });
    CFixedPorts givenPorts;
    IDeviceSource& devices = plan.watcher ? static_cast<IDeviceSource&>(*plan.watcher) : givenPorts;
    CLineRunner runner(
        std::move(setup), plan.slots,
        LineServices{*plan.settings, *records.fifos, *records.folder, *records.journalQueue, *view,
                     output, signals, devices, plan.units.get(), plan.scans.get()});
    const bool stopped = frontEnd->Run([&runner] { return runner.Run(); });

    JournalEnding journal = records.journalQueue->Finish(records.folder->Path());
    const LineExitStatus status = journal.failed
                                      ? LineExitStatus::JournalFailed
                                      : LaunchOutcome(plan.slots, options.watch, stopped);
    facts.problems = runner.Problems();
    facts.problems.insert(facts.problems.end(), journal.problems.begin(), journal.problems.end());
    Conclude(options, plan, records, facts, status, stopped);
    ShowEnding(EndingText(plan.slots, facts, options.watch), viewKind, output);
    // A stop that came during the ending has done its part (cut the waits short); left
    // pending, it would end the launcher with 128 + N once the signal mask is restored.
    signals.Take();
    return StatusValue(status);
}
