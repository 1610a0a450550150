/*
 * Starts a peer program with posix_spawn, with its standard input and output put on given
 * descriptors, standard error sent to /dev/null and a chosen working directory. Wait reaps it
 * within a time limit and kills it if that limit passes. Wait also records the child's user plus
 * system processor time from wait4. The destructor calls Wait(0), which checks once and then kills
 * any child still running, so no child outlives the object.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace {

// Polling period while waiting for the child to exit.
constexpr int kExitPollMs = 2;

double Seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

}  // namespace

CChildProcess::CChildProcess(const std::vector<std::string>& argv, const std::string& directory,
                             int stdinFd, int stdoutFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The directory change happens in the child before exec; the call is a platform extension
    // rather than plain POSIX.
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    std::vector<char*> args;
    // posix_spawn takes non-const char pointers, hence the cast. The strings in argv outlive the
    // call.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // args[0] is used as the path itself, with no PATH search, so it must be a full path. On
    // failure m_pid is -1 and Started() is false.
    if (posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

CChildProcess::~CChildProcess() {
    if (m_pid > 0) Wait(0);
}

int CChildProcess::Wait(int limitMs) {
    if (m_pid <= 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    int status = 0;
    rusage usage{};
    pid_t done = 0;
    // Polls every 2 ms until the child exits or the deadline passes. With limitMs 0 this checks
    // exactly once.
    while ((done = wait4(m_pid, &status, WNOHANG, &usage)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kExitPollMs));
    }
    bool killed = false;
    if (done == 0) {
        // Kill, then reap with a blocking wait, so no zombie is left and the usage figures are
        // still filled in.
        kill(m_pid, SIGKILL);
        done = wait4(m_pid, &status, 0, &usage);
        killed = true;
    }
    m_pid = -1;
    m_cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    // m_pid is cleared first, so any later Wait returns -1 at once. A killed child, or one ended
    // by a signal, gives -1.
    if (killed || done < 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}
