/*
 * Runs a program as a child process with its standard output and error on pipes, and lets the
 * caller act on the process id before the program starts. The constructor forks, and the child
 * blocks on a gate pipe until the parent has closed its own pipe ends and run beforeStart.
 * Running, Wait and Kill share the reaped flag and the saved status, so the child is reaped once.
 * ReadUntil and ReadToEnd collect a pipe's text until a deadline.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The pointers point into texts, so texts must stay alive and unresized while the result is used.
// The trailing null ends the array, as execve expects.
std::vector<char*> CStrings(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// An inherited variable is dropped when an extra entry has the same name up to and including '='.
// For example, extra "HOME=/tmp" drops an inherited "HOME=/root". An inherited ORVANE_DEBUG is
// dropped too, though one can still be passed in extra, because extra is appended last.
std::vector<std::string> Environment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const bool replaced = std::any_of(extra.begin(), extra.end(), [&](const std::string& e) {
            return text.compare(0, e.find('=') + 1, e, 0, e.find('=') + 1) == 0;
        });
        if (!replaced && !text.starts_with("ORVANE_DEBUG=")) env.push_back(text);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

void Pipe(int fds[2]) {
    // O_CLOEXEC closes these ends in the child at execve, so the program keeps only the
    // descriptors duplicated onto its standard output and error.
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

}  // namespace

ChildProcess::ChildProcess(const ChildOptions& options,
                           const std::function<void(pid_t)>& beforeStart) {
    // argv[0] is argv0 when given, otherwise the program path.
    std::vector<std::string> argvTexts{options.argv0.empty() ? options.program : options.argv0};
    argvTexts.insert(argvTexts.end(), options.args.begin(), options.args.end());
    std::vector<std::string> envTexts = Environment(options.extraEnv);
    std::vector<char*> argv = CStrings(argvTexts);
    std::vector<char*> envp = CStrings(envTexts);

    int out[2], err[2], gate[2];
    Pipe(out);
    Pipe(err);
    Pipe(gate);
    m_pid = fork();
    if (m_pid < 0) throw std::runtime_error("fork failed");
    if (m_pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        char go;
        // If the parent closes the gate without writing, read returns 0 and the child exits with
        // 126 before running anything. 126 also marks a failed chdir, and 127 a failed execve.
        if (read(gate[0], &go, 1) != 1) _exit(126);
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
        execve(options.program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // Closing the parent's copies of the write ends lets reads on out and err reach end of file
    // once the child and its program have exited.
    close(out[1]);
    close(err[1]);
    close(gate[0]);
    m_stdout = out[0];
    m_stderr = err[0];
    // Closing the only read end leaves the program writing into a pipe with no reader.
    if (options.stdoutReaderClosed) {
        close(m_stdout);
        m_stdout = -1;
    }
    // beforeStart sees the process id while the child is still waiting on the gate, before chdir
    // and execve.
    if (beforeStart) beforeStart(m_pid);
    const char go = 1;
    if (write(gate[1], &go, 1) != 1) throw std::runtime_error("gate failed");
    close(gate[1]);
}

ChildProcess::~ChildProcess() {
    Kill();
    if (m_stdout >= 0) close(m_stdout);
    close(m_stderr);
}

// WNOHANG makes this a poll. Once waitpid has returned the pid, the status stays in m_status and
// later calls return false without calling waitpid again.
bool ChildProcess::Running() {
    if (m_reaped) return false;
    if (waitpid(m_pid, &m_status, WNOHANG) == m_pid) m_reaped = true;
    return !m_reaped;
}

// Polls every 2 ms. The result is the exit code, the negated signal number (for example -9 after
// SIGKILL), or kTimedOut.
int ChildProcess::Wait(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Running()) {
        if (Clock::now() > deadline) return kTimedOut;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -WTERMSIG(m_status);
}

// SIGKILL cannot be caught, so the blocking waitpid that follows returns once the child has ended.
void ChildProcess::Kill() {
    if (!Running()) return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, &m_status, 0);
    m_reaped = true;
}

std::string ReadUntil(int fd, const std::string& marker, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    std::string text;
    // The marker must be at the very end of the text read so far. If more text arrives after it in
    // the same read, reading goes on.
    while (marker.empty() || !text.ends_with(marker)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        // A poll time-out, a poll error, end of file or a read error each stop the loop, and the
        // text read so far is returned.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[512];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

// An empty marker never ends the loop, so only end of file, an error or the deadline stop it.
std::string ReadToEnd(int fd, std::chrono::milliseconds timeout) {
    return ReadUntil(fd, "", timeout);
}
