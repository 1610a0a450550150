#pragma once
// A peer program run as a child process, its standard input and output on given
// descriptors and its diagnostics discarded.

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

class CChildProcess {
  public:
    // Starts argv[0] (a full path) in directory with stdinFd and stdoutFd as its streams.
    CChildProcess(const std::vector<std::string>& argv, const std::string& directory, int stdinFd,
                  int stdoutFd);
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    // Waits at most limitMs for the exit; a child still running then is killed.
    // Returns the exit status, or -1 when it had to be killed or did not exit normally.
    int Wait(int limitMs);
    // The child's processor time, user and system, once it has been waited for.
    double CpuSeconds() const { return m_cpuSeconds; }

  private:
    pid_t m_pid = -1;
    double m_cpuSeconds = 0;
};
