#include "sim_device.h"

#include "summary_lines.h"

namespace {

constexpr int kStartMs = 10000;
constexpr int kEndMs = 30000;

}  // namespace

SimDevice::SimDevice(const std::vector<std::string>& options) {
    ChildLaunch launch;
    launch.argv = {DEVSIM_PATH, "--connect-timeout-ms", "30000", "--linger-ms", "2000"};
    launch.argv.insert(launch.argv.end(), options.begin(), options.end());
    launch.stderrToNull = true;
    if (m_process.Start(launch).empty()) {
        const std::string line = m_process.ReadFirstLine(kStartMs);
        if (line.rfind("PORT ", 0) == 0) m_path = line.substr(5);
    }
}

std::map<std::string, std::string> SimDevice::Summary() {
    return ParseSummaryLines(m_process.Wait(kEndMs).out);
}
