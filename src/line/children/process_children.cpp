/*
 * Runs each slot's child as a process, with its record kept by slot. Start spawns the child, wraps
 * its reading ends in a CRunningChild, and registers a pidfd and each stream in the loop. Stream
 * wake-ups copy data and pass event lines to m_events. The pidfd wake-up in Ended removes the
 * record, reaps the process, drains what is left and reports the end. Stop signals the child's
 * whole process group, and Deliver must set m_events before the first Start.
 */
#include "line/children/process_children.h"

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "line/children/child_spawn.h"
#include "line/system/error_reason.h"

namespace {

// A descriptor that becomes readable when the process ends. Called through syscall():
// this C library's header declares it without C linkage.
int OpenPidFd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

int WaitFor(pid_t pid, int flags) {
    // The status starts at zero, so a wait that fails reads as exit status 0.
    int status = 0;
    while (waitpid(pid, &status, flags) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace

ProcessEnd DecodeWaitStatus(int waitStatus) {
    // For example, _exit(127) decodes to {false, 127} and a SIGKILL death to {true, 9}.
    if (WIFSIGNALED(waitStatus)) return {true, WTERMSIG(waitStatus)};
    return {false, WEXITSTATUS(waitStatus)};
}

CProcessChildren::CProcessChildren(CProcessLoop& loop, const CFifoDirectory& fifos,
                                   ChildProgram program)
    : m_loop(loop), m_fifos(fifos), m_program(std::move(program)) {}

CProcessChildren::~CProcessChildren() {
    for (auto& [slot, child] : m_children) Unwatch(child);
}

ChildStarted CProcessChildren::Start(size_t slot, const std::string& port, ChildOutputs outputs) {
    SpawnRequest request;
    request.argv = m_program.before;
    // For before {path, "a"}, after {"b"} and port "p", argv is path, a, port=p, b.
    request.argv.push_back("port=" + port);
    request.argv.insert(request.argv.end(), m_program.after.begin(), m_program.after.end());
    request.env = m_program.env;
    request.stderrFd = outputs.errors.Get();
    request.signalMask = m_program.signalMask;
    SpawnedChild spawned;
    ChildStarted started;
    started.error = SpawnFlashChild(request, m_fifos, &spawned);
    // Without a pid nothing was forked. With one, the child is recorded and watched even when
    // there is an error, so its quick exit still comes through Ended.
    if (spawned.pid < 0) return started;
    Child child;
    child.running =
        std::make_unique<CRunningChild>(slot, spawned, std::move(outputs.log),
                                        std::move(outputs.events), std::move(outputs.errors));
    child.pidfd = CUniqueFd(OpenPidFd(spawned.pid));
    if (child.pidfd.Valid()) {
        child.ending =
            m_loop.Watch(child.pidfd.Get(), CProcessLoop::kReadable, [this, slot] { Ended(slot); });
    }
    // With no watch on its end, the loop could never reap the process, so it is killed and reaped
    // here and not recorded.
    if (child.ending == 0) {
        started.error = std::string("cannot follow the process: ") + ErrorReason(errno);
        kill(-spawned.pid, SIGKILL);
        WaitFor(spawned.pid, 0);
        return started;  // its record closes its descriptors and removes its channels
    }
    for (size_t stream = 0; stream < CRunningChild::kStreams; ++stream) {
        const int fd = child.running->StreamFd(stream);
        // Streams without a reading end are skipped; where Watch returns 0, that stream's token
        // stays 0.
        if (fd < 0) continue;
        child.streams[stream] = m_loop.Watch(fd, CProcessLoop::kReadable,
                                             [this, slot, stream] { StreamReady(slot, stream); });
    }
    started.pid = spawned.pid;
    m_children.emplace(slot, std::move(child));
    return started;
}

void CProcessChildren::Stop(size_t slot, StopForce force) {
    const auto found = m_children.find(slot);
    if (found == m_children.end()) return;
    // The whole group: orvaneflash ends its run in order, closing the port.
    kill(-found->second.running->Pid(), force == StopForce::Hard ? SIGKILL : SIGTERM);
}

void CProcessChildren::StreamReady(size_t slot, size_t stream) {
    Child& child = m_children.at(slot);
    // ReadStream copies the data to the attempt's file, and it splits lines only on the events
    // stream.
    const bool open = child.running->ReadStream(
        stream, [this, slot](const std::string& line) { m_events->EventLine(slot, line); });
    if (open) return;
    // Its writer closed it: a hung-up stream would wake every wait until the process ends.
    m_loop.Unwatch(std::exchange(child.streams[stream], 0));
}

void CProcessChildren::Ended(size_t slot) {
    const auto found = m_children.find(slot);
    // Moved out and erased first, so m_children no longer holds the slot when ChildEnded runs.
    Child child = std::move(found->second);
    m_children.erase(found);
    Unwatch(child);
    // The pidfd woke, so the process has ended and this wait returns at once.
    const ProcessEnd end = DecodeWaitStatus(WaitFor(child.running->Pid(), 0));
    // Drained after the end so that every event line arrives before ChildEnded.
    child.running->ReadRest(
        [this, slot](const std::string& line) { m_events->EventLine(slot, line); });
    child.running.reset();  // its descriptors closed and its channels removed
    m_events->ChildEnded(slot, end);
}

void CProcessChildren::Unwatch(Child& child) {
    // A token of 0 finds no entry in the loop, so unset tokens are simply passed over.
    m_loop.Unwatch(std::exchange(child.ending, 0));
    for (CProcessLoop::Token& token : child.streams) m_loop.Unwatch(std::exchange(token, 0));
}
