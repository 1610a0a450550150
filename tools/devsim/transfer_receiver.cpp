/*
 * Receives one host transfer into a buffer the caller made. A default plan uses the link's own
 * XMODEM receive. Any other plan runs a CXmodemReceiver packet by packet through the link,
 * checking between packets whether the planned twist is due: send CAN, close the line, or spoil a
 * byte so the packet is refused. Link and receiver ends are mapped to TransferEnd, and a hang-up
 * seen on the device overrides any other end.
 */
#include "transfer_receiver.h"

#include <utility>

#include "fd_serial_device.h"
#include "link/serial_link.h"
#include "link/xmodem_receiver.h"

namespace {

constexpr uint8_t kCan = 0x18;
constexpr size_t kPacketBytes = 128;
constexpr size_t kHeaderBytes = 3;       // SOH, number, complement
constexpr int kQuietBeforeTwistMs = 50;  // lets the host's next packet arrive whole

// ErrorLimit, StrayLimit and Stopped all fall through to TransferEnd::ErrorLimit, as does any
// value the switch does not name.
TransferEnd FromReceiveEnd(ReceiveEnd end) {
    switch (end) {
        case ReceiveEnd::Eot:
            return TransferEnd::Complete;
        case ReceiveEnd::Cancelled:
            return TransferEnd::Cancelled;
        case ReceiveEnd::Overflow:
            return TransferEnd::Overflow;
        case ReceiveEnd::ReadFailed:
            return TransferEnd::HostGone;
        case ReceiveEnd::ErrorLimit:
        case ReceiveEnd::StrayLimit:
        case ReceiveEnd::Stopped:
            break;
    }
    return TransferEnd::ErrorLimit;
}

TransferOutcome FromLinkReceive(CSerialLink& link, CFdSerialDevice& device,
                                std::vector<uint8_t> space) {
    TransferOutcome outcome;
    outcome.data = std::move(space);
    // The receive writes at most the buffer's size, and the resize then trims the buffer to the
    // bytes actually received.
    ReceiveResult result = link.ReceiveXmodem(outcome.data.data(), outcome.data.size());
    outcome.data.resize(result.bytes);
    // A hang-up takes precedence, so a read that failed because the host closed the port is
    // reported as host gone, not as a read failure.
    outcome.end = device.HungUp() ? TransferEnd::HostGone : FromReceiveEnd(result.end);
    return outcome;
}

// One packet exchange, from a header wait to the next one or to the end.
XmodemStep ExchangeOnePacket(CSerialLink& link, CXmodemReceiver& receiver, XmodemStep step) {
    // Steps are performed until the receiver counts one more exchange or reports Done, so the
    // caller regains control once per packet.
    const uint32_t exchanges = receiver.Exchanges();
    while (step.kind != XmodemStep::Kind::Done && receiver.Exchanges() == exchanges) {
        step = link.Perform(receiver, step);
    }
    return step;
}

// Packet by packet, where a twist, checksum mode or another error limit needs it. Only
// whole packets are kept: one that does not fit ends the transfer.
TransferOutcome ByPackets(CSerialLink& link, CFdSerialDevice& device, std::vector<uint8_t> space,
                          const TransferPlan& plan) {
    TransferOutcome outcome;
    outcome.data = std::move(space);
    // Capacity is rounded down to whole packets, e.g. 1000 bytes become 896, which is seven
    // packets of 128.
    outcome.data.resize(outcome.data.size() - outcome.data.size() % kPacketBytes);
    CXmodemReceiver receiver(outcome.data, {plan.checksum, plan.errorLimit});
    XmodemStep step = link.Perform(receiver, receiver.Start());
    for (;;) {
        // Checked before each exchange, so twistAfter 2 acts once two packets are in and before
        // the third is exchanged.
        const size_t accepted = receiver.Result().bytes / kPacketBytes;
        if (plan.twist != Twist::None && accepted == plan.twistAfter) {
            if (plan.twist == Twist::Cancel) {
                WaitForQuietLine(link, device, kQuietBeforeTwistMs);
                link.WriteByte(kCan, true);
                outcome.end = TransferEnd::CancelledByDevice;
                break;
            }
            if (plan.twist == Twist::Vanish) {
                WaitForQuietLine(link, device, kQuietBeforeTwistMs);
                device.Vanish();
                outcome.end = TransferEnd::Vanished;
                break;
            }
            // While a packet is refused, accepted stays at twistAfter and this branch runs on
            // every retry, so refusalsSent caps the corruptions at plan.refusals and the next
            // retry goes through.
            if (outcome.refusalsSent < plan.refusals) {
                device.CorruptAfter(kHeaderBytes + 2);  // a data byte: the check then fails
                ++outcome.refusalsSent;
            }
        }
        step = ExchangeOnePacket(link, receiver, step);
        if (device.HungUp()) {
            outcome.end = TransferEnd::HostGone;
            break;
        }
        if (step.kind == XmodemStep::Kind::Done) {
            outcome.end = FromReceiveEnd(receiver.Result().end);
            break;
        }
    }
    // The buffer is trimmed to the bytes the receiver accepted, whichever way the loop ended.
    outcome.data.resize(receiver.Result().bytes);
    return outcome;
}

}  // namespace

const char* TransferEndName(TransferEnd end) {
    switch (end) {
        case TransferEnd::Complete:
            return "eot";
        case TransferEnd::Cancelled:
            return "cancelled-by-host";
        case TransferEnd::ErrorLimit:
            return "error-limit";
        case TransferEnd::Overflow:
            return "overflow";
        case TransferEnd::HostGone:
            return "host-gone";
        case TransferEnd::CancelledByDevice:
            return "cancelled-by-device";
        case TransferEnd::Vanished:
            return "vanished";
    }
    return "?";
}

void WaitForQuietLine(CSerialLink& link, const CFdSerialDevice& device, int quietMs) {
    uint8_t byte = 0;
    // After each wait finds data, the inner loop drains all of it, and the outer loop then waits
    // again. It returns once quietMs pass with nothing read, once the device hangs up, or when the
    // first read after a wait fails.
    while (link.WaitReadable(quietMs) && !device.HungUp()) {
        if (link.ReadByte(&byte) != LINK_OK) return;
        while (!device.HungUp() && link.ReadByte(&byte) == LINK_OK) {
        }
    }
}

TransferOutcome ReceiveTransfer(CSerialLink& link, CFdSerialDevice& device,
                                std::vector<uint8_t> space, const TransferPlan& plan) {
    // Only CRC start, no twist and an error limit of 10 use the link's receive; any other plan
    // goes packet by packet.
    bool plain = !plan.checksum && plan.twist == Twist::None && plan.errorLimit == 10;
    return plain ? FromLinkReceive(link, device, std::move(space))
                 : ByPackets(link, device, std::move(space), plan);
}
