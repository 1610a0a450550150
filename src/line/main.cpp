// orvaneflash-line: flashes many Tarnwick devices at once, one orvaneflash run per port.
#include <csignal>
#include <iostream>

#include "line/front_end/front_end.h"
#include "line/launch/database_commands.h"
#include "line/launch/export_command.h"
#include "line/launch/flash_launch.h"
#include "line/launch/launch_messages.h"
#include "line/launch/line_options.h"
#include "line/launch/line_usage.h"
#include "line/launch/recipe_commands.h"
#include "line/system/standard_fds.h"

int main(int argc, char** argv) {
    OccupyClosedStdFds();
    std::signal(SIGPIPE, SIG_IGN);  // a reader of the output that went away costs its lines
    const ParsedLineOptions parsed =
        ParseLineOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty())
        return EndWith(parsed.error + " (see --help)", LineExitStatus::Usage);
    const LineOptions& options = parsed.options;
    if (options.help) {
        std::cout << LineUsageText();
        return 0;
    }
    if (options.version) {
        std::cout << LineVersionText();
        return 0;
    }
    if (!options.exportFormat.empty()) return ExportCommand(options);  // reads, flashes nothing
    if (!options.setupDatabase.empty()) return SetupDatabaseCommand(options);  // the DDL
    if (options.checkDatabase) return CheckDatabaseCommand(options);           // flashes nothing
    if (IsRecipeCommand(options)) return RecipeCommand(options);  // publish, list, show, retire
    const std::string frontEndProblem = FrontEndProblem(options.window);
    if (!frontEndProblem.empty()) return EndWith(frontEndProblem, LineExitStatus::Usage);
    return FlashLaunch(options, argc, argv);  // the checks, the runs, the summary
}
