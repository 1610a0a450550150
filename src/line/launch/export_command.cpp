#include "line/launch/export_command.h"

#include <iostream>

#include "line/launch/launch_messages.h"
#include "line/records/journal_export.h"

int ExportCommand(const LineOptions& options) {
    const std::string error = ExportJournal(options.journalPath, options.exportFormat, std::cout);
    std::cout.flush();
    return error.empty() ? StatusValue(LineExitStatus::AllFlashed)
                         : EndWith(error, LineExitStatus::NotStarted);
}
