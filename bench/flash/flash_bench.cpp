// Flashes a 1 MiB image onto the simulated device with the real program and prints how close
// the run comes to the line's limit, the program's CPU time and the device's wait for answers,
// for the terminal front end and, where the program has one, the window (drawn off-screen);
// and the terminal's run with the event stream on beside the same run without it.
// Usage: flash_bench [orvaneflash [orvaneflash-devsim]]

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "byte_pattern.h"
#include "child_process.h"
#include "lateness_watch.h"
#include "summary_lines.h"
#include "temp_dir.h"

namespace {

constexpr size_t kImageBytes = 1024 * 1024;
constexpr size_t kAlgorithmBytes = 4096;
constexpr double kBaud115200BytesPerSecond = 11520;  // 10 bits a byte on the wire
constexpr double kHandshakePauseSeconds = 2.0;
constexpr int kRunTimeoutMs = 600000;
constexpr const char* kStallLine = "ui_longest_stall_us=";

struct FrontEnd {
    const char* name;
    std::vector<std::string> env;
    bool stallProbe = false;
    bool events = false;  // the event stream into a file
};

const FrontEnd kTerminal{"terminal", {"ORVANE_UI=terminal"}};
const FrontEnd kTerminalWithEvents{"terminal with --events", {"ORVANE_UI=terminal"}, false, true};
// The window on Qt's off-screen platform.
const FrontEnd kWindow{"window", {"ORVANE_UI=window", "QT_QPA_PLATFORM=offscreen"}};
// The same with the interface thread's stall probe, whose timer would weigh on the figures
// of the run it measures, so it runs apart.
const FrontEnd kProbedWindow{
    "window with stall probe",
    {"ORVANE_UI=window", "QT_QPA_PLATFORM=offscreen", "ORVANE_UI_STALL_PROBE=1"},
    true};

struct RunFigures {
    double ratio = 0;  // run time over the wire-time bound (throttled runs only)
    double answerMedianUs = 0;
    int events = 0;  // lines of the event stream
    int progressEvents = 0;
};

// How many lines the stream has, and how many of them are progress events.
void CountEvents(const std::string& path, RunFigures* figures) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        ++figures->events;
        if (line.find("\"type\":\"progress\"") != std::string::npos) ++figures->progressEvents;
    }
}

std::string StallMicroseconds(const std::string& err) {
    const size_t at = err.rfind(kStallLine);
    if (at == std::string::npos) return "";
    const size_t from = at + std::string(kStallLine).size();
    return err.substr(from, err.find('\n', from) - from);
}

std::optional<RunFigures> RunOnce(const std::string& program, const std::string& devsim,
                                  const std::string& dir, double byteRate, const FrontEnd& frontEnd,
                                  const std::string& label) {
    ChildLaunch simSpec;
    simSpec.argv = {devsim, "--expect-image", dir + "/source509.bin", "--expect-algorithm",
                    dir + "/flash509.bin"};
    if (byteRate > 0) {
        simSpec.argv.push_back("--byte-rate");
        simSpec.argv.push_back(std::to_string(static_cast<int>(byteRate)));
    }
    CChildProcess sim;
    if (!sim.Start(simSpec).empty()) return std::nullopt;
    std::string port = sim.ReadFirstLine(10000);
    if (port.rfind("PORT ", 0) != 0) return std::nullopt;

    ChildLaunch flash;
    flash.argv = {program, "port=" + port.substr(5), "noninteractive"};
    flash.workingDir = dir;
    flash.extraEnv = frontEnd.env;
    const std::string eventsPath = dir + "/events.jsonl";
    if (frontEnd.events) flash.argv.push_back("--events=" + eventsPath);
    // The same late-wake-up measure on a plain thread of this process: how long the machine
    // itself keeps a sleeper waiting, to read the interface thread's figure against.
    std::optional<CLatenessWatch> machine;
    if (frontEnd.stallProbe) machine.emplace();
    ChildResult run = RunChild(flash, kRunTimeoutMs);
    const double machineStallMs = machine ? machine->LongestMs() : 0;
    ChildResult device = sim.Wait(30000);
    auto summary = ParseSummaryLines(device.out);
    if (run.status != 0 || summary["result"] != "ok") {
        std::printf("%s: FAILED (program status %d, device %s)\n%s\n", label.c_str(), run.status,
                    summary["result"].c_str(), run.err.c_str());
        return std::nullopt;
    }
    RunFigures figures;
    figures.answerMedianUs = std::stod(summary["answer_median_us"]);
    if (frontEnd.events) CountEvents(eventsPath, &figures);
    double wireBytes = std::stod(summary["bytes_from_host"]) + std::stod(summary["bytes_to_host"]);
    double cpu = CpuSeconds(run.usage);
    std::printf("%s\n", label.c_str());
    std::printf("  run time            %8.3f s (program start to exit)\n", run.seconds);
    if (byteRate > 0) {
        double bound = wireBytes / byteRate + kHandshakePauseSeconds;
        figures.ratio = run.seconds / bound;
        std::printf("  wire-time bound     %8.3f s (%.0f bytes both ways / %.0f B/s + 2 s pause)\n",
                    bound, wireBytes, byteRate);
        std::printf("  ratio               %8.4f (goal: <= 1.03)\n", figures.ratio);
    } else {
        double data = run.seconds - kHandshakePauseSeconds;
        std::printf("  after the pause     %8.3f s, %.0f KiB/s both ways\n", data,
                    wireBytes / 1024 / data);
    }
    std::printf("  program CPU         %8.3f s = %.2f%% of the run (goal: < 2%%)\n", cpu,
                100 * cpu / run.seconds);
    std::printf("  handshake pause     %8s ms (measured by the device)\n",
                summary["pause_ms"].c_str());
    std::printf("  ':' to answer       %8s us median over %s requests (goal: < 1000)\n",
                summary["answer_median_us"].c_str(), summary["answers"].c_str());
    if (frontEnd.events) {
        std::printf("  events              %8d lines, %d of them progress\n", figures.events,
                    figures.progressEvents);
    }
    const std::string stall = StallMicroseconds(run.err);
    if (!stall.empty()) {
        std::printf(
            "  longest UI stall    %8.3f ms (interface thread's late timer wake-up; goal: "
            "< 50)\n",
            std::stod(stall) / 1000);
        std::printf("  machine's own       %8.3f ms (the same on a plain thread beside the run)\n",
                    machineStallMs);
    }
    return figures;
}

// Both front ends on the same line, one after the other, and how far apart they are.
bool Compare(const std::string& program, const std::string& devsim, const std::string& dir,
             double byteRate, const std::string& line) {
    const auto run = [&](const FrontEnd& frontEnd) {
        return RunOnce(program, devsim, dir, byteRate, frontEnd, line + ", " + frontEnd.name);
    };
    const auto terminal = run(kTerminal);
    if (!terminal) return false;
    const auto window = run(kWindow);
    if (!window) {
        std::printf("  (no window run: the program may be built without one)\n");
        return true;
    }
    std::printf("Window against terminal, %s\n", line.c_str());
    if (byteRate > 0) {
        std::printf("  ratio               %+8.2f %% (goal: within 1 %%)\n",
                    100 * (window->ratio / terminal->ratio - 1));
    }
    std::printf("  ':' to answer       %+8.0f us median (goal: within 100 us)\n",
                window->answerMedianUs - terminal->answerMedianUs);
    return run(kProbedWindow).has_value();
}

// The same run without and with the event stream, one right after the other.
bool CompareEvents(const std::string& program, const std::string& devsim, const std::string& dir,
                   double byteRate, const std::string& line) {
    const auto off = RunOnce(program, devsim, dir, byteRate, kTerminal, line + ", terminal");
    const auto on = RunOnce(program, devsim, dir, byteRate, kTerminalWithEvents,
                            line + ", terminal with --events");
    if (!off || !on) return false;
    std::printf("Events on against off, %s\n", line.c_str());
    if (byteRate > 0) {
        std::printf("  ratio               %8.4f against %.4f: %+.2f %% (goal: within 1 %%)\n",
                    on->ratio, off->ratio, 100 * (on->ratio / off->ratio - 1));
    }
    std::printf("  ':' to answer       %+8.0f us median\n",
                on->answerMedianUs - off->answerMedianUs);
    std::printf("  progress events     %8d for the 1 MiB flash (goal: a few hundred at most)\n",
                on->progressEvents);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string program = argc > 1 ? argv[1] : ORVANEFLASH_PATH;
    std::string devsim = argc > 2 ? argv[2] : DEVSIM_PATH;
    const TempDir work;
    const std::string& dir = work.Path();
    std::ofstream(dir + "/orvaneflash.INI")
        << "[orvaneflash]\r\nAlgorithm=flash.bin\r\nImage=source.bin\r\nBaudRate=115200\r\n";
    WritePatternFile(dir + "/flash509.bin", kAlgorithmBytes, 1);
    WritePatternFile(dir + "/source509.bin", kImageBytes, 2);
    std::printf("Flash of a %zu-byte image (%zu blocks) and a %zu-byte algorithm\n", kImageBytes,
                kImageBytes / 32768, kAlgorithmBytes);
    bool ok = Compare(program, devsim, dir, kBaud115200BytesPerSecond, "At 115200 baud") &&
              CompareEvents(program, devsim, dir, kBaud115200BytesPerSecond, "At 115200 baud") &&
              Compare(program, devsim, dir, 0, "Unthrottled pseudo-terminal") &&
              CompareEvents(program, devsim, dir, 0, "Unthrottled pseudo-terminal");
    return ok ? 0 : 1;
}
