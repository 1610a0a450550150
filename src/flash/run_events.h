#pragma once
// What the program tells a program that watches it (the event stream): facts, never prose a
// program must parse. The host decides the format and where it goes; without an event stream
// every call does nothing. Calls come from the user-interface thread and the worker alike.

#include <cstdint>
#include <optional>
#include <string>

#include "flash/run_progress.h"
#include "platform/port_usb_identity.h"

enum class TransferKind { Algorithm, Parameters, Block };

// kind Algorithm or Parameters: block and blocks are 0.
struct TransferStartFacts {
    TransferKind kind = TransferKind::Algorithm;
    uint32_t block = 0;   // the number the device asked for
    uint32_t blocks = 0;  // how many the parameter block describes
    std::string file;     // the algorithm or image file, resolved
    uint64_t bytes = 0;
    uint16_t crc = 0;       // CRC-16 (XMODEM's) of the bytes
    uint16_t checksum = 0;  // their sum modulo 65536, as the parameter block has a block's
};

struct TransferEndFacts {
    std::string outcome;  // a fixed word, SendReport's
    int packets = 0;
    int resends = 0;
    bool crc = false;    // the receiver asked for CRC packets
    uint64_t bytes = 0;  // of the transfer, counted only when delivered
    double seconds = 0;
};

struct RunEndFacts {
    std::string result;  // "ok", "failed" or "stopped"
    std::string stage;   // how far the run got, a fixed word
    std::string detail;  // what failed there, a fixed word; empty on success
    std::string why;     // the line that says why it ended (empty on success)
    std::string summary;
    uint64_t bytes = 0;  // sent whole
    double seconds = 0;
};

class IRunEvents {
  public:
    virtual ~IRunEvents() = default;

    // Whether anything watches: facts that cost work to gather are gathered only then. The
    // other notifications do nothing unless a stream takes them.
    virtual bool Enabled() const = 0;
    // The port the runs use, from now on in every event.
    virtual void PortChosen(const std::string& /*path*/,
                            const std::optional<UsbIdentity>& /*usb*/) {}
    virtual void PortOpened() {}
    virtual void PortFailed(const std::string& /*errnoName*/, const std::string& /*reason*/,
                            int /*holderPid*/) {}
    virtual void RunStarted() {}
    virtual void PrewakeWarning(const std::string& /*code*/, const std::string& /*text*/) {}
    virtual void HandshakeDone(int64_t /*pauseMs*/, uint64_t /*discarded*/) {}
    virtual void HandshakeFailed() {}
    // block: the number a block request names; blocks: 0 until the image is described.
    virtual void Request(const std::string& /*tag*/, const std::string& /*kind*/,
                         std::optional<long> /*block*/, uint32_t /*blocks*/) {}
    virtual void TransferStarted(const TransferStartFacts& /*facts*/) {}
    virtual void TransferEnded(const TransferEndFacts& /*facts*/) {}
    virtual void Progress(const RunProgress& /*progress*/) {}
    // kind "message" or "error"; the text as the screen shows it.
    virtual void DeviceText(const std::string& /*kind*/, const std::string& /*text*/) {}
    virtual void RequestRefused(const std::string& /*tag*/, const std::string& /*reason*/) {}
    // After the ending has recorded its exit code.
    virtual void RunEnded(const RunEndFacts& /*facts*/) {}
};

// Goes nowhere.
IRunEvents& NoRunEvents();
