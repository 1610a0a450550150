/*
 * Starts the simulator with long connect and linger times placed before the test's own options,
 * allowing 10 s to start and 30 s to end.
 */
#include "sim_device.h"

namespace {

constexpr int kStartMs = 10000;
constexpr int kEndMs = 30000;

}  // namespace

SimDevice::SimDevice(const std::vector<std::string>& options) {
    std::vector<std::string> all = {"--connect-timeout-ms", "30000", "--linger-ms", "2000"};
    all.insert(all.end(), options.begin(), options.end());
    m_device.Start(DEVSIM_PATH, all, true, kStartMs);
}

std::map<std::string, std::string> SimDevice::Summary() { return m_device.Summary(kEndMs); }
