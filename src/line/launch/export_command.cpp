/*
 * Writes a journal's rows in the chosen format to standard output. Without --journal it uses the
 * station's journal path. An empty error from ExportJournal becomes AllFlashed; any other error is
 * told on standard error and ends with NotStarted.
 */
#include "line/launch/export_command.h"

#include <iostream>
#include <optional>

#include "line/launch/launch_messages.h"
#include "line/records/journal_export.h"
#include "line/records/journal_path.h"
#include "line/system/host_facts.h"

int ExportCommand(const LineOptions& options) {
    std::string error;
    std::optional<std::string> journal = options.journalPath;
    if (journal->empty()) {
        // The station's own journal, as a launch of it would use: an export makes nothing.
        const std::string station = options.station.empty() ? HostName() : options.station;
        journal = StationJournalPath(station, false, &error);
        if (!journal)
            return EndWith(error + "; name the journal with --journal", LineExitStatus::NotStarted);
    }
    error = ExportJournal(*journal, options.exportFormat, std::cout);
    // Flushed so that every row is written before the status is returned.
    std::cout.flush();
    return error.empty() ? StatusValue(LineExitStatus::AllFlashed)
                         : EndWith(error, LineExitStatus::NotStarted);
}
