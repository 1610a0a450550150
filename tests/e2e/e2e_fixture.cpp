/*
 * Runs the real flashing program and the device simulator as two child processes for one test, and
 * gathers what both did into a FlashRun. SetUp writes the settings file, the algorithm and the
 * image into the test's own work folder. Run starts the simulator first, because its port name
 * goes on the program's command line. It then starts the program, waits for the program to end and
 * checks that the port can be taken again while the simulator still lingers. Only after that does
 * it wait for the simulator and parse its summary lines.
 */
#include "e2e_fixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>

#include "simulated_device.h"
#include "summary_lines.h"

namespace {

// The simulator's start budget, and the budget for it to end once the program is done; EventsAgree
// reuses the second for the checker script.
constexpr int kSimStartMs = 10000;
constexpr int kSimEndMs = 30000;
// WriteSettings writes this name in the work folder, where the program starts unless m_programDir
// names another.
const char* const kSettingsName = "orvaneflash.INI";

// ORVANE_E2E_PROGRAM runs the cases against another build of the program.
std::string ProgramPath() {
    const char* other = std::getenv("ORVANE_E2E_PROGRAM");
    // When the variable is unset, the build's own ORVANEFLASH_PATH is used.
    return other != nullptr ? other : ORVANEFLASH_PATH;
}

// What a next program would need of the port: an open that does not wait, and its lock.
// A pseudo-terminal that is gone was closed by the simulator, which does that only once
// every holder of the port let go of it. Empty when the port can be taken, else why not.
std::string WhyPortCannotBeTaken(const std::string& port) {
    // O_NONBLOCK keeps the open from waiting on the line, and O_NOCTTY keeps the test process from
    // taking the port as its controlling terminal.
    const int fd = open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // A port that no longer opens for these reasons counts as free, since the simulator
        // removed it.
        if (error == ENOENT || error == EIO || error == ENXIO) return "";
        return "open: " + std::string(std::strerror(error));
    }
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
    // errno is saved before close, which could overwrite it.
    const int error = errno;
    close(fd);
    return locked ? "" : "flock: " + std::string(std::strerror(error));
}

// A loaded machine may finish the kernel's side of the program's last close a moment after
// the program was reaped; a holder that stays is still caught.
std::string WaitForPortFree(const std::string& port) {
    constexpr int kFreeWithinMs = 2000;
    constexpr int kStepMs = 20;
    std::string why = WhyPortCannotBeTaken(port);
    // The first check is followed by at most 100 retries, 20 ms apart (2000 / 20). The last reason
    // is returned if the port is still held after that.
    for (int waited = 0; !why.empty() && waited < kFreeWithinMs; waited += kStepMs) {
        usleep(kStepMs * 1000);
        why = WhyPortCannotBeTaken(port);
    }
    return why;
}

}  // namespace

::testing::AssertionResult HasTwoSerialRows(const std::string& log, std::string* rest) {
    // Group 1 is the first row's id, and group 3 is the second's, nested inside group 2.
    static const std::regex rows("^Serial (\\S+)\n(Serial (\\S+)\n)");
    std::smatch m;
    if (!std::regex_search(log, m, rows) || m[1] != m[3]) {
        return ::testing::AssertionFailure() << "no two equal \"Serial \" rows in: " << log;
    }
    *rest = m.suffix();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult EventsAgree(const std::string& path, int status) {
    ChildLaunch launch;
    // The checker gets the schema, the event file and the expected exit status, all as arguments;
    // a non-zero status from it fails with its output.
    launch.argv = {PYTHON_PATH, EVENTS_CHECK_PATH, EVENTS_SCHEMA_PATH, path,
                   std::to_string(status)};
    const ChildResult check = RunChild(launch, kSimEndMs);
    if (check.status != 0) return ::testing::AssertionFailure() << check.out << check.err;
    return ::testing::AssertionSuccess() << check.out;
}

void FlashE2E::SetUp() {
    // The settings name flash.bin and source.bin, but the files written carry 509 in their names.
    // Run passes those same two paths to the simulator as the contents it must receive.
    WriteSettings({"Algorithm=flash.bin", "Image=source.bin", "BaudRate=115200"});
    WriteFile("flash509.bin", PatternBytes(kAlgorithmBytes, 1));
    // Different pattern seeds keep the algorithm's bytes apart from the image's.
    WriteFile("source509.bin", PatternBytes(kImageBytes, 2));
}

void FlashE2E::WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
    // trunc drops the old contents when a test rewrites a file with fewer bytes.
    std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void FlashE2E::RemoveFile(const std::string& name) const { std::filesystem::remove(Path(name)); }

void FlashE2E::WriteSettings(const std::vector<std::string>& lines) const {
    std::ofstream out(Path(kSettingsName), std::ios::trunc);
    // Each line ends in CRLF, under the program's own section name.
    out << "[orvaneflash]\r\n";
    for (const std::string& line : lines) out << line << "\r\n";
}

FlashRun FlashE2E::Run(const std::vector<std::string>& simArgs, LogChannel channel,
                       int programTimeoutMs,
                       const std::function<void(CChildProcess&)>& whileRunning) {
    FlashRun run;
    // The defaults come before simArgs, so a case's own options follow them on the simulator's
    // command line, as SuffixOfTheAlgorithmTagNamesBothFiles does with --expect-algorithm.
    std::vector<std::string> simOptions = {"--connect-timeout-ms", "20000",
                                           "--linger-ms",          "30000",
                                           "--expect-algorithm",   Path("flash509.bin"),
                                           "--expect-image",       Path("source509.bin")};
    simOptions.insert(simOptions.end(), simArgs.begin(), simArgs.end());
    CSimDevice sim;
    // EXPECT rather than ASSERT: a failed start is reported, and the run still goes on to collect
    // what it can.
    EXPECT_EQ(sim.Start(DEVSIM_PATH, simOptions, false, kSimStartMs), "");
    const std::string port = sim.Port();

    ChildLaunch program;
    program.argv = {ProgramPath(), "port=" + port, "noninteractive"};
    program.argv.insert(program.argv.end(), m_programArgs.begin(), m_programArgs.end());
    program.workingDir = m_programDir.empty() ? m_work.Path() : m_programDir;
    program.extraEnv = m_programEnv;
    program.stderrFd = m_programStderrFd;
    // With Stdout the program prints its log itself. Otherwise it writes through FIFOs made in the
    // work folder, and the log is read from logOut.
    if (channel == LogChannel::Stdout) {
        program.argv.push_back("stdout");
    } else {
        program.logFifoDir = m_work.Path();
    }
    CChildProcess child;
    EXPECT_EQ(child.Start(program), "");
    if (whileRunning) whileRunning(child);
    // The port check needs the program reaped but the simulator still lingering. For that reason
    // the simulator is waited for only afterwards.
    run.program = child.Wait(programTimeoutMs);
    run.portBusy = WaitForPortFree(port);
    run.log = channel == LogChannel::Stdout ? run.program.out : run.program.logOut;
    run.sim = sim.Wait(kSimEndMs);
    run.device = ParseSummaryLines(run.sim.out);
    EXPECT_FALSE(run.program.timedOut) << "the program did not end";
    EXPECT_FALSE(run.sim.timedOut) << "the simulator did not end";
    return run;
}

double FlashE2E::StopWhenSending(CChildProcess& program) {
    const auto start = std::chrono::steady_clock::now();
    const std::string view =
        program.ReadUntil(ChildStream::LogErr, "Status: Sending File.", kProgramTimeoutMs);
    EXPECT_NE(view.find("Status: Sending File."), std::string::npos) << view;
    kill(program.Pid(), SIGTERM);
    // Seconds from this call to the signal; the caller compares them with the program's run time.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

ChildResult FlashE2E::RunProgramOnly(const std::string& port) {
    ChildLaunch program;
    // Runs the program with no simulator, against whatever port path the test gives, and always
    // through the FIFOs.
    program.argv = {ProgramPath(), "port=" + port, "noninteractive"};
    program.argv.insert(program.argv.end(), m_programArgs.begin(), m_programArgs.end());
    program.workingDir = m_programDir.empty() ? m_work.Path() : m_programDir;
    program.logFifoDir = m_work.Path();
    return RunChild(program, kProgramTimeoutMs);
}
