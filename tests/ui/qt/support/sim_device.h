#pragma once
// The simulated Tarnwick as a child process on a pseudo-terminal of its own.

#include <map>
#include <string>
#include <vector>

#include "child_process.h"

class SimDevice {
  public:
    explicit SimDevice(const std::vector<std::string>& options = {});
    const std::string& Path() const { return m_path; }
    // Waits for the simulator's end and returns its summary ("result" is "ok" after a
    // complete flash).
    std::map<std::string, std::string> Summary();

  private:
    CChildProcess m_process;
    std::string m_path;
};
