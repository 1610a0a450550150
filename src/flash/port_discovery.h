#pragma once
// Finds the port the device is attached to: sends the version query "\rVER\r" to COM1 and
// COM2 and picks the port whose answer holds "OK" seven bytes from its end.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CProgramSettings;
class IClock;
class ISerialDevice;

// The notice a front end shows while the search runs; the person cannot dismiss it.
class IPortSearchNotice {
  public:
    virtual ~IPortSearchNotice() = default;
    virtual void ShowSearching() = 0;
    virtual void HideSearching() = 0;
};

using SerialDeviceFactory = std::function<std::unique_ptr<ISerialDevice>()>;
// True once the search should give up (a stop signal): asked between two reads.
using SearchStopped = std::function<bool()>;

struct PortSearchTimings {
    int readTimeoutMs = 100;    // longest wait for one byte of one port
    int emptyCycleLimit = 10;   // cycles without a byte from either port that end the search
    int64_t limitSeconds = 20;  // the search ends after this, even while bytes keep coming
};

// Empties port, then sets it to "COM1" or "COM2" when a device answers (COM1 wins).
// Returns 0 when neither port could be opened, else 1. The ports are opened at the settings'
// baud rate. The notice, when given, is shown from the start to the end of the search. A
// search that is stopped finds no port.
int FindDevicePort(std::string& port, const CProgramSettings& settings,
                   const SerialDeviceFactory& makeDevice, IPortSearchNotice* notice,
                   const IClock& clock, const PortSearchTimings& timings = {},
                   const SearchStopped& stopped = nullptr);
