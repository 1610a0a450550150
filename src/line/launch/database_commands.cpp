/*
 * Setup reads the connection target, creates or upgrades the schema, and prints what was done.
 * Check opens the journal at this program's schema, lets a forwarder in check mode run for up to
 * kCheckWait, and prints its report. A bad target ends with Usage, any other failure with
 * NotStarted, and success with AllFlashed.
 */
#include "line/launch/database_commands.h"

#include <unistd.h>

#include <iostream>

#include "line/database/database_forwarder.h"
#include "line/database/database_setup.h"
#include "line/launch/launch_messages.h"
#include "line/records/journal.h"
#include "line/system/host_facts.h"

namespace {

// As long as a comparison of a large journal and the sending of what it finds may take.
constexpr auto kCheckWait = std::chrono::seconds(120);

}  // namespace

int SetupDatabaseCommand(const LineOptions& options) {
    std::string said;
    const std::optional<DatabaseTarget> target =
        ReadDatabaseTarget(options.setupDatabase, HostName(), &said);
    if (!target) return EndWith(said, LineExitStatus::Usage);
    if (!SetUpDatabase(*target, &said)) {
        return EndWith("--setup-database: " + said, LineExitStatus::NotStarted);
    }
    std::cout << said << "\n";
    return StatusValue(LineExitStatus::AllFlashed);
}

int CheckDatabaseCommand(const LineOptions& options) {
    std::string error;
    const std::string station = options.station.empty() ? HostName() : options.station;
    const std::optional<DatabaseTarget> target =
        ReadDatabaseTarget(options.database, station, &error);
    if (!target) return EndWith(error, LineExitStatus::Usage);
    if (access(options.journalPath.c_str(), F_OK) != 0) {
        return EndWith("--check-database: there is no journal " + options.journalPath,
                       LineExitStatus::NotStarted);
    }
    // Opened as a launch opens it: brought up to this program's schema.
    if (!CJournal::Open(options.journalPath, &error)) {
        return EndWith(error, LineExitStatus::NotStarted);
    }
    CDatabaseForwarder forwarder(*target, options.journalPath, true);
    const ForwardingReport report = forwarder.Finish(kCheckWait);
    const std::string line = "shared database " + ForwardingLine(target->shown, report);
    // An empty check text means no comparison ran, which fails the command even if rows were sent.
    if (report.check.empty()) {
        return EndWith(line + "; nothing was compared", LineExitStatus::NotStarted);
    }
    std::cout << line << "\n";
    // It succeeds only when nothing is left waiting; for example, three rows still waiting give
    // NotStarted after the report has been printed.
    return StatusValue(report.waiting == 0 ? LineExitStatus::AllFlashed
                                           : LineExitStatus::NotStarted);
}
