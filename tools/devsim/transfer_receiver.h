#pragma once
// Receives one answer of the host with our own XMODEM receiver, optionally with a twist
// that a test or a demonstration asks for.

#include <cstddef>
#include <cstdint>
#include <vector>

class CSerialLink;
class CFdSerialDevice;

enum class Twist {
    None,
    Refuse,  // line noise on one packet, so that the receiver refuses it
    Cancel,  // the device sends CAN while the host waits for an answer
    Vanish,  // the device closes the line while the host waits for an answer
};

struct TransferPlan {
    bool checksum = false;  // start with NAK instead of "C"
    Twist twist = Twist::None;
    uint16_t twistAfter = 0;  // accepted packets before the twist
    int refusals = 0;         // Refuse: how many times
    int errorLimit = 10;      // failed waits or refusals in a row that end the receive
};

enum class TransferEnd {
    Complete,           // EOT
    Cancelled,          // the host sent CAN
    ErrorLimit,         // the error limit was reached
    Overflow,           // more data than the device takes
    HostGone,           // the host closed the port
    CancelledByDevice,  // Twist::Cancel
    Vanished,           // Twist::Vanish
};

struct TransferOutcome {
    TransferEnd end = TransferEnd::ErrorLimit;
    std::vector<uint8_t> data;  // whole packets as received
    int refusalsSent = 0;
};

const char* TransferEndName(TransferEnd end);

// space: the receive buffer, as large as the device takes, made before the request so that
// its cost is not counted in the host's answer time.
TransferOutcome ReceiveTransfer(CSerialLink& link, CFdSerialDevice& device,
                                std::vector<uint8_t> space, const TransferPlan& plan);

// Reads and drops whatever the host sends until it has been quiet for quietMs.
void WaitForQuietLine(CSerialLink& link, const CFdSerialDevice& device, int quietMs);
