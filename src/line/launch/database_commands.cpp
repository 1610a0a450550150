#include "line/launch/database_commands.h"

#include <iostream>

#include "line/database/database_setup.h"
#include "line/launch/launch_messages.h"
#include "line/system/host_facts.h"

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
