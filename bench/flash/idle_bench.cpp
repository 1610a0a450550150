// How much of a processor a non-interactive run takes while it waits for a request that does
// not come: a silent device against one that repeats the same message, 100 times a second or
// as fast as the line goes. Each run ends at its own bound (20 s of silence, or 64 KiB without
// a transfer request).
// Usage: idle_bench [orvaneflash [orvaneflash-devsim]]

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "temp_dir.h"

namespace {

constexpr int kRunTimeoutMs = 120000;

struct Device {
    const char* name;
    std::vector<std::string> args;
};

bool RunOnce(const std::string& program, const std::string& devsim, const std::string& dir,
             const Device& device) {
    ChildLaunch simSpec;
    simSpec.argv = {devsim, "--linger-ms", "60000"};
    simSpec.argv.insert(simSpec.argv.end(), device.args.begin(), device.args.end());
    CChildProcess sim;
    if (!sim.Start(simSpec).empty()) return false;
    const std::string port = sim.ReadFirstLine(10000);
    if (port.rfind("PORT ", 0) != 0) return false;

    ChildLaunch flash;
    flash.argv = {program, "port=" + port.substr(5), "noninteractive"};
    flash.workingDir = dir;
    flash.extraEnv = {"ORVANE_UI=terminal"};
    const ChildResult run = RunChild(flash, kRunTimeoutMs);
    sim.Wait(30000);
    const double cpu = CpuSeconds(run.usage);
    size_t lines = 0;
    for (const char c : run.err) lines += c == '\n' ? 1 : 0;
    std::printf("%s\n", device.name);
    std::printf("  status              %8d%s\n", run.status, run.timedOut ? " (timed out)" : "");
    std::printf("  run time            %8.3f s\n", run.seconds);
    std::printf("  program CPU         %8.3f s = %.2f%% of the run\n", cpu,
                100 * cpu / run.seconds);
    std::printf("  lines on the view   %8zu\n", lines);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 1 ? argv[1] : ORVANEFLASH_PATH;
    const std::string devsim = argc > 2 ? argv[2] : DEVSIM_PATH;
    const TempDir work;
    std::ofstream(work.Path() + "/orvaneflash.INI")
        << "[orvaneflash]\r\nAlgorithm=flash.bin\r\nImage=source.bin\r\nBaudRate=115200\r\n";
    std::ofstream(work.Path() + "/flash.bin") << std::string(3000, 'a');
    std::ofstream(work.Path() + "/source.bin") << std::string(70000, 'i');
    const Device devices[] = {
        {"Silent device", {"--scenario", "silent"}},
        {"The same message 100 times a second", {"--scenario", "messg-loop", "--messg-ms", "10"}},
        {"The same message as fast as the line goes", {"--scenario", "messg-loop"}},
    };
    for (const Device& device : devices) {
        if (!RunOnce(program, devsim, work.Path(), device)) return 1;
    }
    return 0;
}
