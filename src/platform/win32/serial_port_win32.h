#pragma once
// A serial port on Windows, "\\.\COMn", held exclusively: 8 data bits, no parity, one
// stop bit at the given rate, DTR and RTS raised, no flow control.
//
// Waits are the port's own read time-outs, so a waiting thread sleeps in the driver until
// a byte arrives or the time runs out: WaitReadable reads one byte with the whole wait as
// the total time-out and keeps it as a look-ahead, which the next Read returns first.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

struct SerialIo {
    size_t count = 0;
    std::error_code error;
};

class CWin32SerialPort {
  public:
    CWin32SerialPort() = default;
    ~CWin32SerialPort();
    CWin32SerialPort(const CWin32SerialPort&) = delete;
    CWin32SerialPort& operator=(const CWin32SerialPort&) = delete;

    // path is a device path such as "\\.\COM3". On failure *reason explains it to a person.
    std::error_code Open(const std::string& path, int baudRate, std::string* reason);
    // Lowers DTR and RTS, then closes. Harmless when not open.
    void Close();
    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }

    // Never waits: what is buffered, up to size bytes (0 when nothing is).
    SerialIo Read(uint8_t* data, size_t size);
    // Waits at most timeoutMs for the bytes to leave; count is what was taken.
    SerialIo Write(const uint8_t* data, size_t size, int timeoutMs);
    // Waits until queued output has been sent.
    std::error_code Flush();
    // Waits until a byte can be read or timeoutMs has passed; true when readable.
    bool WaitReadable(int timeoutMs);

  private:
    enum class ReadMode { Immediate, Wait };
    bool UseTimeouts(ReadMode mode, DWORD readTotalMs, DWORD writeTotalMs);

    HANDLE m_handle = INVALID_HANDLE_VALUE;
    std::optional<uint8_t> m_lookAhead;
    // The time-outs last applied, so that each call changes them only when it must.
    std::optional<COMMTIMEOUTS> m_timeouts;
};
