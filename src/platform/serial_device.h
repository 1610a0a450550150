#pragma once
// PUBLIC CONTRACT: one open serial device, as the link needs it. The POSIX backend
// lives in platform/posix; tests put a scripted fake in its place.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class ISerialDevice {
  public:
    virtual ~ISerialDevice() = default;

    // Opens path for exclusive use: raw, 8 data bits, no parity, one stop bit, no flow
    // control, at baudRate; raises DTR and RTS. Returns 0 or an errno value, and then
    // puts a person-readable explanation in *reason.
    virtual int Open(const std::string& path, int baudRate, std::string* reason) = 0;
    // Lowers DTR and RTS, then closes. Harmless when not open.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // Never waits: the number of bytes read (0 when none is waiting), or -errno.
    virtual long Read(uint8_t* data, size_t size) = 0;
    // Waits at most timeoutMs for room: the number of bytes written (possibly 0), or -errno.
    virtual long Write(const uint8_t* data, size_t size, int timeoutMs) = 0;
    // Waits, for a bounded time, until queued output has left. Returns 0, or the errno of
    // an error the device reports (the caller of a write that moved nothing looks at it).
    virtual int Flush() = 0;
    // Waits until a byte can be read or timeoutMs has passed; true when readable.
    virtual bool WaitReadable(int timeoutMs) = 0;
};

// A device of this system's own kind (termios on POSIX), not yet open.
std::unique_ptr<ISerialDevice> CreateSerialDevice();
