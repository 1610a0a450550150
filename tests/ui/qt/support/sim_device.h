#pragma once
// The simulated Tarnwick as a child process on a pseudo-terminal of its own.

#include <map>
#include <string>
#include <vector>

#include "simulated_device.h"

// The window tests' device: it waits for a slow test to connect and stays a while after.
class SimDevice {
  public:
    explicit SimDevice(const std::vector<std::string>& options = {});
    const std::string& Path() const { return m_device.Port(); }
    // Waits for the simulator's end and returns its summary ("result" is "ok" after a
    // complete flash).
    std::map<std::string, std::string> Summary();

  private:
    CSimDevice m_device;
};
