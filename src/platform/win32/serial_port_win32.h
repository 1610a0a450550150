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

#include "platform/serial_device.h"

class CWin32SerialPort final : public ISerialDevice {
  public:
    CWin32SerialPort() = default;
    ~CWin32SerialPort() override;
    CWin32SerialPort(const CWin32SerialPort&) = delete;
    CWin32SerialPort& operator=(const CWin32SerialPort&) = delete;

    // path is a device path such as "\\.\COM3".
    std::error_code Open(const std::string& path, int baudRate, std::string* reason) override;
    void Close() override;
    bool IsOpen() const override { return m_handle != INVALID_HANDLE_VALUE; }

    SerialIo Read(uint8_t* data, size_t size) override;
    SerialIo Write(const uint8_t* data, size_t size, int timeoutMs) override;
    // Waits until the driver has sent what is queued (no flow control, so it drains).
    std::error_code Flush() override;
    bool WaitReadable(int timeoutMs) override;

  private:
    enum class ReadMode { Immediate, Wait };
    bool UseTimeouts(ReadMode mode, DWORD readTotalMs, DWORD writeTotalMs);

    HANDLE m_handle = INVALID_HANDLE_VALUE;
    std::optional<uint8_t> m_lookAhead;
    // The time-outs last applied, so that each call changes them only when it must.
    std::optional<COMMTIMEOUTS> m_timeouts;
};
