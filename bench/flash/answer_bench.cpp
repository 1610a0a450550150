// How long the program takes from a request's ':' to the first byte of its answer, by kind
// of request (the algorithm's, the parameters', the blocks'), with the event stream off and
// on, one run of each after the other so that both see the same machine. The first
// request ("ALGRM:") is the run's first answer, so its row is the start of the run's work.
// Usage: answer_bench [runs [orvaneflash [orvaneflash-devsim]]]   (default 3 runs)

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "byte_pattern.h"
#include "child_process.h"
#include "summary_lines.h"
#include "temp_dir.h"

namespace {

// The image is min(256 KiB, 96 x block size). 32768-byte blocks give 3 MiB, capped at 256 KiB (8
// blocks), and 1024-byte blocks give 96 KiB (96 blocks).
constexpr size_t kMostBlocks = 96;  // the parameter block describes at most 100
constexpr size_t kMostImageBytes = 256 * 1024;
constexpr size_t kAlgorithmBytes = 4096;
constexpr int kRunTimeoutMs = 120000;
// The goals in microseconds hold for every kind of request, with events both off and on: a median
// of 150 and a 99th percentile of 1000.
constexpr double kGoalMedianUs = 150;
constexpr double kGoalP99Us = 1000;

using Samples = std::map<std::string, std::vector<int64_t>>;  // by kind of request

// Every tag starting "BL" is pooled under one kind, so "BL007:" counts as "BLnnn:", while "ALGRM:"
// stays as it is.
std::string KindOfTag(const std::string& tag) {
    if (tag.rfind("BL", 0) == 0) return "BLnnn:";
    return tag;
}

// The device's transfer lines name the requests in order; its answer times follow the same
// order.
bool AddAnswers(const std::map<std::string, std::string>& summary, Samples* samples) {
    // Without answer_us the run gives no samples and counts as failed.
    const auto times = summary.find("answer_us");
    if (times == summary.end()) return false;
    std::istringstream in(times->second);
    // Transfer lines are numbered from 1, and the loop ends at the first value that cannot be
    // read. "120 95" pairs 120 with transfer.1 and 95 with transfer.2. A time with no transfer
    // line fails the run, but samples already added stay.
    for (size_t i = 1;; ++i) {
        int64_t us = 0;
        if (!(in >> us)) break;
        const auto transfer = summary.find("transfer." + std::to_string(i));
        if (transfer == summary.end()) return false;
        // The tag is the transfer line up to its first space, or the whole line if it has no
        // space.
        const std::string tag = transfer->second.substr(0, transfer->second.find(' '));
        (*samples)[KindOfTag(tag)].push_back(us);
    }
    return true;
}

// The values are taken by copy, so sorting leaves the caller's samples in order. Empty input gives
// -1. The index is floor(share x size), clamped to the last element: for 10 values, 0.5 gives
// index 5 and 0.99 gives index 9.
double Percentile(std::vector<int64_t> values, double share) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(share * values.size()));
    return static_cast<double>(values[at]);
}

struct Setup {
    std::string program;
    std::string devsim;
    std::string dir;
};

// The simulator checks the exact image, algorithm and block size. Its first line must start with
// "PORT ", and the rest of that line is passed to the program as the port. An empty result means
// the simulator did not start, gave no port, or the run failed.
std::optional<ChildResult> FlashOnce(const Setup& setup, int blockSize, bool events,
                                     std::map<std::string, std::string>* summary) {
    ChildLaunch simSpec;
    simSpec.argv = {setup.devsim,
                    "--expect-image",
                    setup.dir + "/source509.bin",
                    "--expect-algorithm",
                    setup.dir + "/flash509.bin",
                    "--block-size",
                    std::to_string(blockSize)};
    CChildProcess sim;
    if (!sim.Start(simSpec).empty()) return std::nullopt;
    const std::string port = sim.ReadFirstLine(10000);
    if (port.rfind("PORT ", 0) != 0) return std::nullopt;
    ChildLaunch flash;
    flash.argv = {setup.program, "port=" + port.substr(5), "noninteractive"};
    flash.workingDir = setup.dir;
    flash.extraEnv = {"ORVANE_UI=terminal"};
    if (events) flash.argv.push_back("--events=" + setup.dir + "/events.jsonl");
    ChildResult run = RunChild(flash, kRunTimeoutMs);
    *summary = ParseSummaryLines(sim.Wait(30000).out);
    if (run.status != 0 || (*summary)["result"] != "ok") {
        std::printf("FAILED (program status %d, device %s)\n%s\n", run.status,
                    (*summary)["result"].c_str(), run.err.c_str());
        return std::nullopt;
    }
    return run;
}

struct Figures {
    Samples answers;
};

// Samples are added only when the run succeeds, because && skips AddAnswers otherwise.
bool Measure(const Setup& setup, int blockSize, bool events, Figures* figures) {
    std::map<std::string, std::string> summary;
    return FlashOnce(setup, blockSize, events, &summary) && AddAnswers(summary, &figures->answers);
}

// Rows follow the kinds of the off runs in map key order. A kind absent from the on runs gets
// empty samples, so its on columns print -1. The last figure is the on median over the off median.
void PrintKinds(const Figures& off, const Figures& on) {
    std::printf("  %-8s %6s  %9s %9s  %9s %9s  %7s\n", "request", "count", "med off", "med on",
                "p99 off", "p99 on", "on/off");
    for (const auto& [kind, samplesOff] : off.answers) {
        const auto found = on.answers.find(kind);
        const std::vector<int64_t> samplesOn =
            found == on.answers.end() ? std::vector<int64_t>{} : found->second;
        const double medOff = Percentile(samplesOff, 0.5);
        const double medOn = Percentile(samplesOn, 0.5);
        const double p99Off = Percentile(samplesOff, 0.99);
        const double p99On = Percentile(samplesOn, 0.99);
        // An empty sample set gives -1, which passes these comparisons.
        const bool met = medOff <= kGoalMedianUs && medOn <= kGoalMedianUs &&
                         p99Off <= kGoalP99Us && p99On <= kGoalP99Us;
        std::printf("  %-8s %6zu  %9.0f %9.0f  %9.0f %9.0f  %7.2f  %s\n", kind.c_str(),
                    samplesOff.size(), medOff, medOn, p99Off, p99On, medOn / medOff,
                    met ? "goal met" : "goal missed");
    }
}

// Off and on runs alternate, so each pair sees the same machine. Any failed run returns false, and
// no table is printed.
bool MeasureBlockSize(const Setup& setup, int blockSize, int runs) {
    const size_t imageBytes = std::min(kMostImageBytes, kMostBlocks * blockSize);
    WritePatternFile(setup.dir + "/source509.bin", imageBytes, 2);
    std::ofstream(setup.dir + "/orvaneflash.INI")
        << "[orvaneflash]\r\nAlgorithm=flash.bin\r\nImage=source.bin\r\nBaudRate=115200\r\n"
        << "BlockSize=" << blockSize << "\r\n";
    Figures off;
    Figures on;
    for (int run = 0; run < runs; ++run) {
        if (!Measure(setup, blockSize, false, &off) || !Measure(setup, blockSize, true, &on))
            return false;
    }
    std::printf(
        "A %zu-byte image in %d-byte blocks, %d runs each, unthrottled pseudo-terminal, "
        "microseconds from ':' to the answer's first byte\n(goal: median <= %.0f, p99 <= "
        "%.0f for every kind; events on within 10%% of off)\n",
        imageBytes, blockSize, runs, kGoalMedianUs, kGoalP99Us);
    PrintKinds(off, on);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // A count below 1 or a non-number becomes 1 run.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const TempDir work;
    Setup setup{argc > 2 ? argv[2] : ORVANEFLASH_PATH, argc > 3 ? argv[3] : DEVSIM_PATH,
                work.Path()};
    // The algorithm file is written once and used for both block sizes.
    WritePatternFile(setup.dir + "/flash509.bin", kAlgorithmBytes, 1);
    std::printf("Flashes with a %zu-byte algorithm\n", kAlgorithmBytes);
    // The 1024-byte measurement is skipped if the 32768-byte one fails.
    const bool ok = MeasureBlockSize(setup, 32768, runs) && MeasureBlockSize(setup, 1024, runs);
    return ok ? 0 : 1;
}
