#include "transfer_receiver.h"

#include "fd_serial_device.h"
#include "link/serial_link.h"

namespace {

constexpr uint8_t kNak = 0x15;
constexpr uint8_t kCan = 0x18;
constexpr uint8_t kCrcRequest = 'C';
constexpr int16_t kPacketAccepted = 1;
constexpr int16_t kEotReceived = 4;
constexpr int16_t kCanReceived = 24;
constexpr size_t kPacketBytes = 128;
constexpr size_t kHeaderBytes = 3;          // SOH, number, complement
constexpr size_t kPacketBufferBytes = 132;  // data and check bytes, with room to spare
constexpr int kQuietBeforeTwistMs = 50;     // lets the host's next packet arrive whole

TransferOutcome FromLinkReceive(CSerialLink& link, CFdSerialDevice& device, size_t capacity) {
    TransferOutcome outcome;
    outcome.data.resize(capacity);
    ReceiveResult result = link.ReceiveXmodem(outcome.data.data(), capacity);
    outcome.data.resize(result.bytes);
    switch (result.end) {
        case ReceiveEnd::Eot:
            outcome.end = TransferEnd::Complete;
            break;
        case ReceiveEnd::Cancelled:
            outcome.end = TransferEnd::Cancelled;
            break;
        case ReceiveEnd::Overflow:
            outcome.end = TransferEnd::Overflow;
            break;
        case ReceiveEnd::ErrorLimit:
        case ReceiveEnd::StrayLimit:
            outcome.end = TransferEnd::ErrorLimit;
            break;
    }
    if (device.HungUp()) outcome.end = TransferEnd::HostGone;
    return outcome;
}

// Packet by packet with the link's ReceivePacket, where a twist or checksum mode needs it.
TransferOutcome ByPackets(CSerialLink& link, CFdSerialDevice& device, size_t capacity,
                          const TransferPlan& plan) {
    TransferOutcome outcome;
    uint8_t request = plan.checksum ? kNak : kCrcRequest;
    uint16_t mode = 0;  // ReceivePacket turns CRC mode on when it meets "C"
    uint16_t expected = 1;
    uint16_t accepted = 0;
    int errors = 0;
    uint8_t packet[kPacketBufferBytes];
    link.WriteByte(request, 1);
    for (;;) {
        if (plan.twist != Twist::None && accepted == plan.twistAfter) {
            if (plan.twist == Twist::Cancel) {
                WaitForQuietLine(link, device, kQuietBeforeTwistMs);
                link.WriteByte(kCan, 1);
                outcome.end = TransferEnd::CancelledByDevice;
                return outcome;
            }
            if (plan.twist == Twist::Vanish) {
                WaitForQuietLine(link, device, kQuietBeforeTwistMs);
                device.Vanish();
                outcome.end = TransferEnd::Vanished;
                return outcome;
            }
            if (outcome.refusalsSent < plan.refusals) {
                device.CorruptAfter(kHeaderBytes + 2);  // a data byte: the check then fails
                ++outcome.refusalsSent;
            }
        }
        int16_t r = link.ReceivePacket(expected, packet, &request, &mode);
        if (device.HungUp()) {
            outcome.end = TransferEnd::HostGone;
            return outcome;
        }
        if (r == kPacketAccepted) {
            if (outcome.data.size() + kPacketBytes > capacity) {
                outcome.end = TransferEnd::Overflow;
                return outcome;
            }
            outcome.data.insert(outcome.data.end(), packet, packet + kPacketBytes);
            expected = expected == 255 ? 0 : expected + 1;
            ++accepted;
            errors = 0;
            continue;
        }
        if (r == kEotReceived || r == kCanReceived) {
            outcome.end = r == kEotReceived ? TransferEnd::Complete : TransferEnd::Cancelled;
            return outcome;
        }
        if (++errors >= plan.errorLimit) {
            outcome.end = TransferEnd::ErrorLimit;
            return outcome;
        }
    }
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
    while (link.WaitReadable(quietMs) && !device.HungUp()) {
        if (link.ReadByte(&byte) != LINK_OK) return;
        while (!device.HungUp() && link.ReadByte(&byte) == LINK_OK) {
        }
    }
}

TransferOutcome ReceiveTransfer(CSerialLink& link, CFdSerialDevice& device, size_t capacity,
                                const TransferPlan& plan) {
    bool plain = !plan.checksum && plan.twist == Twist::None && plan.errorLimit == 10;
    return plain ? FromLinkReceive(link, device, capacity)
                 : ByPackets(link, device, capacity, plan);
}
