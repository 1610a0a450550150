#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "flash/parameter_block.h"
#include "platform/clock.h"

class CSerialLink;
class IFlashApp;
class IFlashWindow;

// What one run leaves for the next: the last parameter block and image. A block request
// that comes before any parameter request of its run is answered from them.
struct RunBuffers {
    std::unique_ptr<ParameterBlock> parameters;
    std::unique_ptr<std::vector<uint8_t>> image;
};

// Everything a flash run works with, made by the controller for each run. The run reads the
// cancel flag and never sets it; the buffers are the only state it leaves behind.
struct RunContext {
    CSerialLink* link;  // null when the port did not open
    IFlashApp& app;
    const IClock& clock;
    const std::atomic<int32_t>& cancelFlag;
    IFlashWindow& window;
    const std::string& portName;
    RunBuffers& buffers;

    bool CancelRequested() const { return cancelFlag.load() != 0; }
};
