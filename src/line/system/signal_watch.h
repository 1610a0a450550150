#pragma once
// The signals the launcher acts on, read from a descriptor in its one loop: SIGINT, SIGTERM
// and SIGHUP (stop), SIGUSR1 (finish the running boards, start no new ones), SIGCHLD (a child
// ended) and SIGWINCH (the terminal's new size).

#include <signal.h>

#include <vector>

class CSignalWatch {
  public:
    // Blocks the signals for their descriptor; the mask before is what children get.
    CSignalWatch();
    ~CSignalWatch();
    CSignalWatch(const CSignalWatch&) = delete;
    CSignalWatch& operator=(const CSignalWatch&) = delete;

    int Fd() const { return m_fd; }
    const sigset_t& MaskBefore() const { return m_maskBefore; }
    // The signals that arrived since the last call, in order.
    std::vector<int> Take();

  private:
    int m_fd = -1;
    sigset_t m_maskBefore{};
};
