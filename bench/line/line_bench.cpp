// Flashes N simulated devices at once with orvaneflash-line, each on a line as slow as
// 115200 baud, and sets the figures beside one device alone and beside N plain orvaneflash
// processes started at once by a shell loop, in the same run: the wall time, the processor
// time of the launcher itself and of its children per device, the devices' longest wait from
// the ':' of a request to the first byte of its answer, and how much of the machine's
// processors everything took (the simulated devices included), to tell where scaling stops.
// Usage: line_bench [IMAGE_KIB [DEVICES...]]   (default: 256 KiB; 16 32 64 devices)
// With LINE_BENCH_HOST_CPUS (a taskset list) the flashing side runs on those processors only,
// with LINE_BENCH_DEVICE_CPUS the simulated devices on those; LINE_BENCH_LAUNCHER names
// another orvaneflash-line to measure (another build), with the same orvaneflash children.

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "byte_pattern.h"
#include "child_process.h"
#include "lateness_watch.h"
#include "simulated_device.h"
#include "summary_lines.h"
#include "temp_dir.h"

namespace {

constexpr double kBytesPerSecond = 11520;  // 115200 baud, 10 bits a byte on the wire
constexpr int kDeviceStartMs = 20000;
constexpr int kRunTimeoutMs = 900000;
constexpr int kDeviceEndMs = 60000;
constexpr int kSampleMs = 20;  // the launcher's own time is read as it runs
constexpr size_t kAlgorithmBytes = 4096;

struct Figures {
    std::string label;
    int devices = 0;
    int flashed = 0;
    double wall = 0;
    double ownCpu = 0;       // the launcher itself
    double childrenCpu = 0;  // the orvaneflash runs
    double devicesCpu = 0;   // the simulated devices
    double answerMaxMs = 0;
    double answerMedianMs = 0;  // the largest of the devices' medians
    double machineLateMs = 0;   // the longest a plain sleeper here was woken late meanwhile
};

// The process's own processor seconds so far, from /proc (0 once it is gone).
double OwnCpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t end = text.rfind(')');
    if (end == std::string::npos) return 0;
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; fields >> field && i <= 15; ++i) {
        if (i == 14 || i == 15) ticks += std::stod(field);  // utime, stime
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::vector<std::string> OnCpus(const char* variable, std::vector<std::string> argv);

class CDevices {
  public:
    CDevices(const std::string& devsim, const std::string& dir, int count) {
        for (int i = 0; i < count; ++i) {
            std::vector<std::string> argv = OnCpus(
                "LINE_BENCH_DEVICE_CPUS",
                {devsim, "--byte-rate", "11520", "--expect-image", dir + "/source509.bin",
                 "--expect-algorithm", dir + "/flash509.bin", "--connect-timeout-ms", "120000"});
            auto device = std::make_unique<CSimDevice>();
            const std::vector<std::string> options(argv.begin() + 1, argv.end());
            if (!device->Start(argv.front(), options, false, kDeviceStartMs).empty()) break;
            m_ports.push_back(device->Port());
            m_devices.push_back(std::move(device));
        }
    }
    const std::vector<std::string>& Ports() const { return m_ports; }

    // Waits for every device and adds what they saw to the figures.
    void Collect(Figures* f) {
        for (auto& device : m_devices) {
            const ChildResult result = device->Wait(kDeviceEndMs);
            auto summary = ParseSummaryLines(result.out);
            f->devicesCpu += CpuSeconds(result.usage);
            if (summary["result"] == "ok") ++f->flashed;
            if (!summary["answer_max_us"].empty()) {
                f->answerMaxMs =
                    std::max(f->answerMaxMs, std::stod(summary["answer_max_us"]) / 1000);
                f->answerMedianMs =
                    std::max(f->answerMedianMs, std::stod(summary["answer_median_us"]) / 1000);
            }
        }
    }

  private:
    std::vector<std::unique_ptr<CSimDevice>> m_devices;
    std::vector<std::string> m_ports;
};

// LINE_BENCH_HOST_CPUS=0,1 runs the flashing side (the launcher with its runs, or the program
// alone) on those processors only, and LINE_BENCH_DEVICE_CPUS=2-7 the simulated devices on
// others: a small station PC whose devices are real hardware, not processes beside it.
std::vector<std::string> OnCpus(const char* variable, std::vector<std::string> argv) {
    const char* cpus = std::getenv(variable);
    if (cpus == nullptr || *cpus == '\0') return argv;
    argv.insert(argv.begin(), {"/usr/bin/taskset", "-c", cpus});
    return argv;
}

std::vector<std::string> OnHostCpus(std::vector<std::string> argv) {
    return OnCpus("LINE_BENCH_HOST_CPUS", std::move(argv));
}

// Runs the child to its end, sampling its own processor time, which its end takes away.
ChildResult RunSampled(const ChildLaunch& launch, double* ownCpu) {
    CChildProcess child;
    if (!child.Start(launch).empty()) return {};
    while (child.Running()) {
        *ownCpu = std::max(*ownCpu, OwnCpuSeconds(child.Pid()));
        child.ReadUntil(ChildStream::Out, "\x01", kSampleMs);
    }
    return child.Wait(kRunTimeoutMs);
}

Figures Alone(const std::string& program, const std::string& devsim, const std::string& dir) {
    Figures f{"orvaneflash alone", 1};
    CDevices devices(devsim, dir, 1);
    ChildLaunch launch;
    launch.argv = OnHostCpus({program, "port=" + devices.Ports().at(0), "noninteractive"});
    launch.workingDir = dir;
    launch.extraEnv = {"ORVANE_UI=none"};  // as the launcher runs its children
    double ignored = 0;
    CLatenessWatch machine;
    const ChildResult run = RunSampled(launch, &ignored);
    f.machineLateMs = machine.LongestMs();
    f.wall = run.seconds;
    f.childrenCpu = CpuSeconds(run.usage);
    devices.Collect(&f);
    return f;
}

Figures Line(const std::string& line, const std::string& devsim, const std::string& dir,
             int count) {
    Figures f{"orvaneflash-line", count};
    static int launches = 0;
    CDevices devices(devsim, dir, count);
    if (static_cast<int>(devices.Ports().size()) != count) {
        std::printf("only %zu of %d simulated devices started\n", devices.Ports().size(), count);
    }
    ChildLaunch launch;
    launch.argv = {line,
                   "--jobs",
                   std::to_string(count),
                   "--out",
                   dir + "/out-" + std::to_string(++launches),
                   "--journal",
                   dir + "/journal.sqlite",
                   "--program",
                   ORVANEFLASH_PATH};
    launch.argv.insert(launch.argv.end(), devices.Ports().begin(), devices.Ports().end());
    launch.argv = OnHostCpus(launch.argv);
    launch.workingDir = dir;
    CLatenessWatch machine;
    const ChildResult run = RunSampled(launch, &f.ownCpu);
    f.machineLateMs = machine.LongestMs();
    f.wall = run.seconds;
    // The launcher's usage holds its children's, which it waited for.
    f.childrenCpu = CpuSeconds(run.usage) - f.ownCpu;
    devices.Collect(&f);
    if (run.status != 0) std::printf("%d devices: the launcher ended with %d\n", count, run.status);
    return f;
}

// N plain orvaneflash processes at once, as a shell loop starts them: what the launcher's
// own work is set against.
Figures Plain(const std::string& program, const std::string& devsim, const std::string& dir,
              int count) {
    Figures f{"plain processes", count};
    CDevices devices(devsim, dir, count);
    ChildLaunch launch;
    launch.argv = {"/bin/sh", "-c", "for p; do \"$0\" port=\"$p\" noninteractive & done; wait",
                   program};
    launch.argv.insert(launch.argv.end(), devices.Ports().begin(), devices.Ports().end());
    launch.argv = OnHostCpus(launch.argv);
    launch.workingDir = dir;
    launch.extraEnv = {"ORVANE_UI=none"};
    CLatenessWatch machine;
    const ChildResult run = RunSampled(launch, &f.ownCpu);
    f.machineLateMs = machine.LongestMs();
    f.wall = run.seconds;
    f.childrenCpu = CpuSeconds(run.usage) - f.ownCpu;
    devices.Collect(&f);
    return f;
}

void PrintRow(const Figures& f, const Figures& single, const Figures& alone, long cores) {
    const double total = f.ownCpu + f.childrenCpu;
    const double perDevice = total / f.devices;
    const double aloneCpu = alone.childrenCpu;
    const double load = (total + f.devicesCpu) / (f.wall * static_cast<double>(cores));
    std::printf(
        "%-18s %4d %5d %8.2f %6.3f %8.3f %8.2f %8.3f %9.4f %6.2f %8.2f %6.0f%% %8.2f %8.2f "
        "%8.2f\n",
        f.label.c_str(), f.devices, f.flashed, f.wall, f.wall / single.wall, f.ownCpu,
        1000 * f.ownCpu / f.devices, f.childrenCpu, perDevice, perDevice / aloneCpu, f.devicesCpu,
        100 * load, f.answerMedianMs, f.answerMaxMs, f.machineLateMs);
}

}  // namespace

int main(int argc, char** argv) {
    const size_t imageKib = argc > 1 ? std::stoul(argv[1]) : 256;
    std::vector<int> counts;
    for (int i = 2; i < argc; ++i) counts.push_back(std::stoi(argv[i]));
    if (counts.empty()) counts = {16, 32, 64};
    // The processors this process may run on: taskset -c 0,1 measures a 2-core machine.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const long cores =
        sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;

    const TempDir work;
    const std::string& dir = work.Path();
    std::ofstream(dir + "/orvaneflash.INI")
        << "[orvaneflash]\r\nAlgorithm=flash.bin\r\nImage=source.bin\r\nBaudRate=115200\r\n";
    WritePatternFile(dir + "/flash509.bin", kAlgorithmBytes, 1);
    WritePatternFile(dir + "/source509.bin", imageKib * 1024, 2);
    const double wire = (kAlgorithmBytes + 1604 + imageKib * 1024) / kBytesPerSecond + 2;
    std::printf(
        "A %zu KiB image at emulated 115200 baud (%.0f B/s): about %.1f s on the wire with "
        "the 2 s pause; %ld processors.\n\n",
        imageKib, kBytesPerSecond, wire, cores);

    const Figures alone = Alone(ORVANEFLASH_PATH, DEVSIM_PATH, dir);
    const char* other = std::getenv("LINE_BENCH_LAUNCHER");
    const std::string launcher = other != nullptr && *other != '\0' ? other : LINE_PATH;
    const Figures single = Line(launcher, DEVSIM_PATH, dir, 1);
    std::vector<Figures> rows{alone, single};
    for (int count : counts) {
        rows.push_back(Line(launcher, DEVSIM_PATH, dir, count));
        rows.push_back(Plain(ORVANEFLASH_PATH, DEVSIM_PATH, dir, count));
    }

    std::printf("%-18s %4s %5s %8s %6s %8s %8s %8s %9s %6s %8s %7s %8s %8s %8s\n", "run", "devs",
                "ok", "wall_s", "wall/1", "line_cpu", "ms/dev", "runs_cpu", "cpu/dev", "/alone",
                "sims_cpu", "load", "ans_med", "ans_max", "mach_ms");
    for (const Figures& f : rows) PrintRow(f, single, alone, cores);
    std::printf(
        "\nwall/1: wall time over one device's through the launcher (goal at 16: <= 1.1).\n"
        "line_cpu: the launcher's own processor seconds (a plain row: the shell loop's);\n"
        "ms/dev: that in ms per device (goal: flat from 16 to 128).\n"
        "cpu/dev: processor seconds of the launcher and its orvaneflash runs per device;\n"
        "/alone: that over orvaneflash alone (goal at 16: <= 1). sims_cpu: the simulated\n"
        "devices' own. load: everything's processor time over the wall time of all %ld\n"
        "processors. ans_med, ans_max: the devices' largest median and longest wait in ms from\n"
        "the ':' of a request to the first byte of its answer (goal: max < 5). mach_ms: the\n"
        "longest a thread of this benchmark that sleeps 5 ms at a time was woken late during\n"
        "the run: what the machine's other work costs any process, to read ans_max against.\n",
        cores);
    return 0;
}
