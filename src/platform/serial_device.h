#pragma once
// One serial device, as the link needs it; the POSIX backend lives in platform/posix.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

// What a read or a write moved, and the device's error when it failed (count may still be
// non-zero then: what moved before the failure).
struct SerialIo {
    size_t count = 0;
    std::error_code error;
};

class ISerialDevice {
  public:
    virtual ~ISerialDevice() = default;

    // Opens path for exclusive use: raw, 8 data bits, no parity, one stop bit, no flow
    // control, at baudRate; raises DTR and RTS. On failure returns the system's error and
    // puts a person-readable explanation in *reason.
    virtual std::error_code Open(const std::string& path, int baudRate, std::string* reason) = 0;
    // Lowers DTR and RTS, then closes. Harmless when not open.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // Never waits: count is 0 when no byte is waiting.
    virtual SerialIo Read(uint8_t* data, size_t size) = 0;
    // Waits at most timeoutMs for room; count may be 0 when none came.
    virtual SerialIo Write(const uint8_t* data, size_t size, int timeoutMs) = 0;
    // Waits, for a bounded time, until queued output has left. Returns an error the device
    // reports (the caller of a write that moved nothing looks at it).
    virtual std::error_code Flush() = 0;
    // Waits until a byte can be read or timeoutMs has passed; true when readable.
    virtual bool WaitReadable(int timeoutMs) = 0;
};

// A device of this system's own kind (termios on POSIX), not yet open.
std::unique_ptr<ISerialDevice> CreateSerialDevice();
