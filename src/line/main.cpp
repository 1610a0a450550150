// orvaneflash-line: flashes many Tarnwick devices at once, one orvaneflash run per port.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "app/app_name.h"
#include "line/database_forwarder.h"
#include "line/database_target.h"
#include "line/device_counts.h"
#include "line/fifo_directory.h"
#include "line/journal.h"
#include "line/journal_export.h"
#include "line/line_exit_status.h"
#include "line/line_options.h"
#include "line/line_runner.h"
#include "line/line_usage.h"
#include "line/line_view.h"
#include "line/open_file_limit.h"
#include "line/output_folder.h"
#include "line/output_queue.h"
#include "line/port_identity.h"
#include "line/prestart_checks.h"
#include "line/program_path.h"
#include "line/retry_command.h"
#include "line/signal_watch.h"
#include "line/station_watch.h"
#include "line/summary_files.h"
#include "line/utc_time.h"
#ifdef ORVANE_WITH_QT
#include "line/window/station_window_app.h"
#endif

extern char** environ;

namespace {

constexpr const char* kJournalName = "journal.sqlite";
// How long the end waits for a slow reader of standard output to take the rest of the view.
constexpr int kOutputDrainMs = 10000;

int Say(const std::string& text, LineExitStatus status) {
    std::cerr << "orvaneflash-line: " << text << '\n';
    return StatusValue(status);
}

// A closed standard descriptor would be handed to the next file opened, and a child's
// standard streams with it.
void OccupyClosedStdFds() {
    for (int fd = 0; fd < 3; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
}

std::string HostName() {
    char name[256] = {};
    return gethostname(name, sizeof name - 1) == 0 && name[0] != '\0' ? name : "localhost";
}

std::string CurrentDirectory() {
    std::error_code error;
    return std::filesystem::current_path(error).string();
}

// The children's environment: this one, with no front end drawn (nobody sits at a child) and
// TMPDIR leading to the folder of their log channels.
std::vector<std::string> ChildEnvironment(const std::string& fifoFolder) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // A database password is for the launcher alone.
        if (!text.starts_with("ORVANE_UI=") && !text.starts_with("TMPDIR=") &&
            !text.starts_with("PGPASSWORD=")) {
            env.push_back(text);
        }
    }
    env.push_back("ORVANE_UI=none");
    env.push_back("TMPDIR=" + fifoFolder);
    return env;
}

// A station ends only when stopped: that is its work done, unless a run had to be stopped.
LineExitStatus StationOutcome(const std::vector<PortSlot>& slots) {
    return CountDevices(slots).stopped > 0 ? LineExitStatus::Stopped : LineExitStatus::AllFlashed;
}

LineExitStatus Outcome(const std::vector<PortSlot>& slots, bool stopped) {
    bool allFlashed = true;
    for (const PortSlot& slot : slots) allFlashed = allFlashed && slot.state == SlotState::Ok;
    if (allFlashed) return LineExitStatus::AllFlashed;
    return stopped ? LineExitStatus::Stopped : LineExitStatus::SomeFailed;
}

// False when no run can succeed and --force was not given: nothing is woken then.
bool PassChecks(const CProgramSettings& settings, bool force) {
    const std::vector<PrewakeFinding> findings = CheckSetUp(settings);
    for (const PrewakeFinding& finding : findings) {
        std::cerr << "orvaneflash-line: " << finding.text << '\n';
    }
    if (!NoRunCanSucceed(findings)) return true;
    if (force) {
        std::cerr << "orvaneflash-line: --force: waking the devices anyway\n";
        return true;
    }
    std::cerr << "orvaneflash-line: no device could be flashed with what is there, so none is "
                 "woken; fix the above, or give --force to wake them anyway\n";
    return false;
}

// The counts, where the summary is, and the command for what is left.
std::string EndingText(const std::vector<PortSlot>& slots, const LaunchFacts& f, bool station) {
    const std::string counts = station ? f.countsLine : CountsLine(slots);
    std::string text =
        counts + "\nSummary: " + f.folder + "/summary.txt, journal " + f.journal + "\n";
    if (!f.database.empty()) text += "Shared database " + f.database + "\n";
    if (!f.retryCommand.empty()) {
        text += "To flash the ports that were not flashed, from " + f.directory + ":\n  " +
                f.retryCommand + "\n";
    }
    return text;
}

std::string WatchingText(const LineOptions& options) {
    std::string text = "orvaneflash-line: watching";
    for (const std::string& pattern : options.ports) text += " " + pattern;
    text += options.now ? "; the devices there now are flashed too" : "";
    return text + "; Ctrl-C stops\n";
}

int Export(const LineOptions& options) {
    const std::string error = ExportJournal(options.journalPath, options.exportFormat, std::cout);
    std::cout.flush();
    return error.empty() ? StatusValue(LineExitStatus::AllFlashed)
                         : Say(error, LineExitStatus::NotStarted);
}

int Flash(const LineOptions& options, int& argc, char** argv) {
    std::string error;
    std::optional<DatabaseTarget> database;
    if (!options.database.empty()) {
        database = ReadDatabaseTarget(options.database, &error);
        if (!database) return Say(error, LineExitStatus::Usage);
    }
    const std::string program = FindFlashProgram(options.program, &error);
    if (program.empty()) return Say(error, LineExitStatus::NotStarted);
    // The children read the settings file named after the program, in this directory.
    const CProgramSettings settings = CProgramSettings::Read(AppNameFromPath(program));
    std::vector<PortSlot> slots;
    std::unique_ptr<CStationWatch> station;
    if (options.watch) {
        const StationRules rules{SettleSeconds(), options.now, options.matches};
        station = CStationWatch::Create(options.ports, rules, &error);
        if (!station) return Say(error, LineExitStatus::Usage);
    } else {
        error = IdentifyPorts(options.ports, settings, &slots);
        if (!error.empty()) return Say(error, LineExitStatus::Usage);
    }
    if (!PassChecks(settings, options.force)) return StatusValue(LineExitStatus::NotStarted);
    AddUsbIdentities(&slots);

    LaunchFacts facts;
    facts.version = ORVANE_VERSION;
    facts.station = options.station.empty() ? HostName() : options.station;
    facts.directory = CurrentDirectory();
    facts.program = program;
    const WallClock::time_point started = WallClock::now();
    facts.startedUtc = Rfc3339Utc(started);

    const std::unique_ptr<CFifoDirectory> fifos = CFifoDirectory::Create(&error);
    if (!fifos) return Say(error, LineExitStatus::NotStarted);
    std::optional<COutputFolder> folder = COutputFolder::Make(options.outDir, started, &error);
    if (!folder) return Say(error, LineExitStatus::NotStarted);
    facts.folder = folder->Path();
    facts.journal = options.journalPath.empty() ? folder->File(kJournalName) : options.journalPath;
    const std::unique_ptr<CJournal> journal = CJournal::Open(facts.journal, &error);
    if (!journal) return Say(error, LineExitStatus::NotStarted);
    // Every row reaches the shared database after the journal has it, never holding a run.
    std::unique_ptr<CDatabaseForwarder> forwarder;
    if (database) {
        forwarder = std::make_unique<CDatabaseForwarder>(*database, facts.journal);
        journal->OnAdded([&forwarder] { forwarder->Nudge(); });
    }

    const std::string room = EnsureOpenFileRoom(JobCount(options));
    if (!room.empty()) std::cerr << "orvaneflash-line: " << room << '\n';
    CSignalWatch signals;
    const ViewKind viewKind = ChooseView(STDOUT_FILENO, options.json);
    COutputQueue output(STDOUT_FILENO);
    LineSetup setup{program,         ChildEnvironment(fifos->Path()),
                    facts.station,   JobCount(options),
                    options.retries, station ? WatchingText(options) : ""};
    bool stopped = false;
#ifdef ORVANE_WITH_QT
    std::unique_ptr<CStationWindowApp> window;
    if (!options.ui.empty()) window = std::make_unique<CStationWindowApp>(argc, argv, signals);
    const std::unique_ptr<ILineView> view =
        window ? window->MakeView(slots, facts.station, options.watch)
               : MakeView(viewKind, output, slots, options.watch);
#else
    (void)argc;
    (void)argv;
    const std::unique_ptr<ILineView> view = MakeView(viewKind, output, slots, options.watch);
#endif
    CLineRunner runner(
        std::move(setup), slots,
        LineServices{settings, *fifos, *folder, *journal, *view, output, signals, station.get()});
#ifdef ORVANE_WITH_QT
    if (window) {
        stopped = window->Exec([&] { return runner.Run(); });
    } else {
        stopped = runner.Run();
    }
#else
    stopped = runner.Run();
#endif

    const LineExitStatus status = station ? StationOutcome(slots) : Outcome(slots, stopped);
    facts.endedUtc = Rfc3339Utc(WallClock::now());
    facts.exitStatus = StatusValue(status);
    facts.stopped = stopped;
    if (station) {
        facts.countsLine = "Devices: " + CountsText(CountDevices(slots)) + ".";
    } else {
        facts.retryCommand = RetryCommand(slots, options, facts.journal);
    }
    facts.problems = runner.Problems();
    if (forwarder) {
        const ForwardingReport report = forwarder->Finish();
        facts.database = ForwardingLine(database->shown, report);
        if (report.waiting != 0) facts.problems.push_back("shared database " + facts.database);
    }
    for (const auto& [name, text] : {std::pair{"summary.txt", SummaryText(slots, facts)},
                                     std::pair{"summary.json", SummaryJson(slots, facts)}}) {
        if (!ReplaceFile(folder->File(name), text, &error)) facts.problems.push_back(error);
    }
    for (const std::string& problem : facts.problems) {
        std::cerr << "orvaneflash-line: " << problem << '\n';
    }
    const std::string ending = EndingText(slots, facts, options.watch);
    if (viewKind == ViewKind::Json) {
        std::cerr << ending;
    } else {
        output.Write(ending);
    }
    output.Drain(kOutputDrainMs);
    if (output.DroppedBytes() > 0) {
        std::cerr << "orvaneflash-line: standard output's reader did not keep up; "
                  << output.DroppedBytes()
                  << " bytes of the view were dropped (the output folder holds everything)\n";
    }
    return StatusValue(status);
}

}  // namespace

int main(int argc, char** argv) {
    OccupyClosedStdFds();
    std::signal(SIGPIPE, SIG_IGN);  // a reader of the output that went away costs its lines
    const ParsedLineOptions parsed =
        ParseLineOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        return Say(parsed.error + " (see --help)", LineExitStatus::Usage);
    }
    const LineOptions& options = parsed.options;
    if (options.help) {
        std::cout << LineUsageText();
        return 0;
    }
    if (options.version) {
        std::cout << LineVersionText();
        return 0;
    }
    if (!options.exportFormat.empty()) return Export(options);
#ifndef ORVANE_WITH_QT
    if (!options.ui.empty()) return Say("this build has no window", LineExitStatus::Usage);
#endif
    return Flash(options, argc, argv);
}
