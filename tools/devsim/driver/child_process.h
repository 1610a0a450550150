#pragma once
// Runs a program as a child process with its output captured: for the end-to-end tests and
// the benchmark, which drive orvaneflash and the simulated device as a parent would.

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

struct ChildSpec {
    std::vector<std::string> argv;  // argv[0] is the executable's path
    std::string workingDir;         // empty: the parent's
    // Before the child starts, create the FIFOs "<logFifoDir>/<pid>cout", "cin" and "cerr"
    // in which orvaneflash finds its parent's log channels; TMPDIR points there.
    std::string logFifoDir;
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

class CChildProcess {
  public:
    CChildProcess() = default;
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // Returns an error text, or "" when the child runs.
    std::string Start(const ChildSpec& launch);
    // The first line of standard output (without its line end); "" after timeoutMs.
    std::string ReadFirstLine(int timeoutMs);
    // Waits for the exit; after timeoutMs the child is killed and timedOut set.
    ChildResult Wait(int timeoutMs);
    pid_t Pid() const { return m_pid; }

  private:
    void Collect(int pollMs);
    void CloseAll();

    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    int m_logOut = -1;
    int m_logErr = -1;
    std::vector<std::string> m_fifos;
    double m_started = 0;
    ChildResult m_result;
};

// Start, then Wait.
ChildResult RunChild(const ChildSpec& launch, int timeoutMs);
