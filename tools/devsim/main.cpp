// orvaneflash-devsim: a simulated Tarnwick in download mode on a pseudo-terminal.

#include <unistd.h>

#include <atomic>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "fd_serial_device.h"
#include "link/serial_link.h"
#include "platform/clock.h"
#include "sim_options.h"
#include "sim_port.h"
#include "simulated_device.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kNominalBaudRate = 115200;  // a pseudo-terminal ignores it

}  // namespace

int main(int argc, char** argv) {
    ParsedOptions parsed = ParseSimOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.help) {
        std::cout << SimUsage();
        return 0;
    }
    if (!parsed.error.empty()) {
        std::cerr << "orvaneflash-devsim: " << parsed.error << "\n\n" << SimUsage();
        return kExitUsage;
    }
    const SimOptions& options = parsed.options;

    SimPort port = options.port.empty() ? CreatePseudoTerminal() : OpenGivenPort(options.port);
    if (port.fd < 0) {
        std::cerr << "orvaneflash-devsim: " << port.error << '\n';
        return kExitFailed;
    }
    if (!options.linkPath.empty()) {
        std::string error = MakePortLink(options.linkPath, port.path);
        if (!error.empty()) std::cerr << "orvaneflash-devsim: " << error << '\n';
    }
    std::cout << "PORT " << port.path << std::endl;

    bool ok = false;
    std::vector<Scenario> sessions{options.scenario};
    sessions.insert(sessions.end(), options.thenScenarios.begin(), options.thenScenarios.end());
    for (size_t i = 0; i < sessions.size(); ++i) {
        SimOptions session = options;
        session.scenario = sessions[i];
        // Each session has a line of its own; the port stays open for the next one, and the
        // last takes it over, so that closing its line (a vanishing device) closes the port.
        const bool last = i + 1 == sessions.size();
        auto device =
            std::make_unique<CFdSerialDevice>(last ? port.fd : dup(port.fd), options.byteRate);
        CFdSerialDevice& line = *device;
        std::atomic<int32_t> neverCancelled{0};
        CSerialLink link(std::move(device), port.path, kNominalBaudRate, &neverCancelled, nullptr,
                         SystemClock());
        SimReport report = CSimulatedDevice(session, link, line).Run();
        report.port = port.path;
        PrintReport(report, std::cout);
        ok = report.Ok();
    }
    return ok ? 0 : kExitFailed;
}
