#pragma once
// The simulated device as a child process on a pseudo-terminal of its own: started, its port
// read from its first line, and its summary once it ended.

#include <map>
#include <string>
#include <vector>

#include "child_process.h"

class CSimDevice {
  public:
    // Starts the simulator at devsim with its options and waits up to startMs for its port.
    // quiet: its standard error goes nowhere. Returns an error, or "".
    std::string Start(const std::string& devsim, const std::vector<std::string>& options,
                      bool quiet = false, int startMs = 20000);
    // The port it serves; "/dev/null" when it did not start.
    const std::string& Port() const { return m_port; }
    CChildProcess& Process() { return m_process; }
    // Waits up to timeoutMs for its end.
    ChildResult Wait(int timeoutMs) { return m_process.Wait(timeoutMs); }
    // Its summary lines by key ("result" is "ok" after a complete flash), once it ended.
    std::map<std::string, std::string> Summary(int timeoutMs);

  private:
    CChildProcess m_process;
    std::string m_port = "/dev/null";
};
