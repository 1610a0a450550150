#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// One run of a program as a child process, its standard output and error on pipes.
struct ChildOptions {
    std::string program;
    std::string argv0;  // defaults to program
    std::vector<std::string> args;
    std::string cwd;
    std::vector<std::string> extraEnv;  // "NAME=value", on top of this process's environment
    bool stdoutReaderClosed = false;    // the program starts with nobody reading its output
};

class ChildProcess {
  public:
    // beforeStart runs once the child's process id is known and before the program starts.
    explicit ChildProcess(const ChildOptions& options,
                          const std::function<void(pid_t)>& beforeStart = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return m_pid; }
    // Waits for the exit status; a signal or a time-out gives a negative value.
    int Wait(std::chrono::milliseconds timeout);
    bool Running();
    void Kill();

    int StdoutFd() const { return m_stdout; }
    int StderrFd() const { return m_stderr; }

  private:
    pid_t m_pid = -1;
    int m_stdout = -1;
    int m_stderr = -1;
    int m_status = 0;
    bool m_reaped = false;
};

constexpr int kTimedOut = -1000;

// Reads fd until the text read so far ends with marker, end of file or the time-out.
std::string ReadUntil(int fd, const std::string& marker, std::chrono::milliseconds timeout);
// Reads fd until end of file or the time-out.
std::string ReadToEnd(int fd, std::chrono::milliseconds timeout);
