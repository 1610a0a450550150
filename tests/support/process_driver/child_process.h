#pragma once
// Runs a program as a child process with its output captured: for the tests and the
// benchmarks, which drive orvaneflash, the simulated device and lrzsz as a parent would.

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct ChildLaunch {
    std::vector<std::string> argv;  // argv[0] is the executable's path unless program is set
    std::string program;            // the executable, when argv[0] is to name something else
    std::string workingDir;         // empty: the parent's
    // "NAME=value", on top of this process's environment less ORVANE_DEBUG, so that a
    // developer's debug switch does not change what a run shows; ORVANE_UI is "terminal"
    // unless set here.
    std::vector<std::string> extraEnv;
    // Before the child starts, create the FIFOs "<logFifoDir>/<pid>cout", "cin" and "cerr"
    // in which orvaneflash finds its parent's log channels; TMPDIR points there.
    std::string logFifoDir;
    int stdinFd = -1;                 // -1: /dev/null
    int stdoutFd = -1;                // -1: a pipe read here
    bool stderrToNull = false;        // otherwise a pipe read here
    int stderrFd = -1;                // when set, standard error instead
    bool stdoutReaderClosed = false;  // the program starts with nobody reading its output
    // Runs once the child's process id is known and before the program starts.
    std::function<void(pid_t)> beforeStart;
};

struct ChildResult {
    int status = -1;  // exit status, or 128 + signal
    bool timedOut = false;
    double seconds = 0;  // from the start to the exit
    std::string out;     // standard output
    std::string err;     // standard error
    std::string logOut;  // the "cout" FIFO
    std::string logErr;  // the "cerr" FIFO
    rusage usage{};
};

enum class ChildStream { Out, Err, LogErr };

class CChildProcess {
  public:
    CChildProcess() = default;
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // Returns an error text, or "" when the child runs.
    std::string Start(const ChildLaunch& launch);
    // All the stream has shown so far, once it holds marker, has ended or timeoutMs passed.
    std::string ReadUntil(ChildStream stream, const std::string& marker, int timeoutMs);
    // The first line of standard output (without its line end); "" after timeoutMs.
    std::string ReadFirstLine(int timeoutMs);
    bool Running();
    // Waits for the exit; after timeoutMs the child is killed and timedOut set.
    ChildResult Wait(int timeoutMs);
    pid_t Pid() const { return m_pid; }

  private:
    void Collect(int pollMs);
    void CloseAll();

    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_status = 0;
    int m_out = -1;
    int m_err = -1;
    int m_logOut = -1;
    int m_logErr = -1;
    std::vector<std::string> m_fifos;
    double m_started = 0;
    ChildResult m_result;
};

// Start, then Wait.
ChildResult RunChild(const ChildLaunch& launch, int timeoutMs);

// User and system processor time.
double CpuSeconds(const rusage& usage);
