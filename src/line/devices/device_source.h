#pragma once
// Where the runner's devices come from, the same to it for a fixed list of ports and for a
// station's watched folders.

#include <cstddef>
#include <vector>

#include "line/attempts/port_slot.h"
#include "line/devices/station_slots.h"

class IDeviceSource {
  public:
    virtual ~IDeviceSource() = default;
    // Readable when the devices may have changed; -1 when nothing is watched.
    virtual int Fd() const = 0;
    // Milliseconds until the source wants to look again though Fd stays quiet; -1 for never.
    virtual int WaitMs(double now) const = 0;
    // Looks again (adding slots where devices are new): what changed and what is due now.
    virtual StationChanges Update(double now, std::vector<PortSlot>* slots) = 0;
    // Before an ended attempt of slot index is recorded.
    virtual void NoteEnding(size_t index, const PortSlot& slot, AttemptRecord* attempt) const = 0;
    // Whether the line runs until it is stopped, waiting for more devices.
    virtual bool Endless() const = 0;
};

// The ports of the command line: each due once, at the first look.
class CFixedPorts final : public IDeviceSource {
  public:
    int Fd() const override { return -1; }
    int WaitMs(double /*now*/) const override { return -1; }
    StationChanges Update(double now, std::vector<PortSlot>* slots) override;
    void NoteEnding(size_t /*index*/, const PortSlot& /*slot*/,
                    AttemptRecord* /*attempt*/) const override {}
    bool Endless() const override { return false; }

  private:
    bool m_looked = false;
};
