#pragma once
// The children as processes (this part calls the system): each started with SpawnFlashChild,
// its streams and its ending (a pidfd) waited on in the process loop, its wait status decoded
// there. A wake-up about one child touches that child alone.

#include <signal.h>

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "line/children/child_set.h"
#include "line/children/fifo_directory.h"
#include "line/children/process_loop.h"
#include "line/children/running_child.h"

// What every child runs: argv is before, then "port=<its port>", then after.
struct ChildProgram {
    std::vector<std::string> before;  // the program's path first
    std::vector<std::string> after;
    std::vector<std::string> env;
    sigset_t signalMask{};
};

class CProcessChildren final : public IChildSet {
  public:
    CProcessChildren(CProcessLoop& loop, const CFifoDirectory& fifos, ChildProgram program);
    ~CProcessChildren() override;
    CProcessChildren(const CProcessChildren&) = delete;
    CProcessChildren& operator=(const CProcessChildren&) = delete;

    // Where the children's lines and endings go; set before the first Start.
    void Deliver(IChildEvents* events) { m_events = events; }

    ChildStarted Start(size_t slot, const std::string& port, ChildOutputs outputs) override;
    void Stop(size_t slot, StopForce force) override;

  private:
    struct Child {
        std::unique_ptr<CRunningChild> running;
        CUniqueFd pidfd;  // readable once the process has ended
        CProcessLoop::Token ending = 0;
        std::array<CProcessLoop::Token, CRunningChild::kStreams> streams{};
    };

    void StreamReady(size_t slot, size_t stream);
    void Ended(size_t slot);
    void Unwatch(Child& child);

    CProcessLoop& m_loop;
    const CFifoDirectory& m_fifos;
    ChildProgram m_program;
    IChildEvents* m_events = nullptr;
    std::unordered_map<size_t, Child> m_children;  // by slot
};

// How a wait status reads: an exit status or the signal that ended the process.
ProcessEnd DecodeWaitStatus(int waitStatus);
