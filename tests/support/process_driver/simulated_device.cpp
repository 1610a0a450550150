/*
 * Launches the simulator through CChildProcess, takes its port from its first output line, and
 * parses the summary from its whole output once it has exited.
 */
#include "simulated_device.h"

#include "summary_lines.h"

std::string CSimDevice::Start(const std::string& devsim, const std::vector<std::string>& options,
                              bool quiet, int startMs) {
    ChildLaunch launch;
    launch.argv = {devsim};
    launch.argv.insert(launch.argv.end(), options.begin(), options.end());
    launch.stderrToNull = quiet;
    std::string error = m_process.Start(launch);
    if (!error.empty()) return error;
    const std::string first = m_process.ReadFirstLine(startMs);
    if (!first.starts_with("PORT /")) return "the simulator said \"" + first + "\", not its port";
    // E.g. "PORT /dev/pts/3" gives "/dev/pts/3": the five characters of "PORT " are skipped.
    m_port = first.substr(5);
    return "";
}

std::map<std::string, std::string> CSimDevice::Summary(int timeoutMs) {
    return ParseSummaryLines(Wait(timeoutMs).out);
}
