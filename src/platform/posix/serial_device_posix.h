#pragma once
// The serial device on a POSIX system: a termios character device opened without
// waiting for carrier, held exclusively and read without blocking.

#include <string>

#include "platform/serial_device.h"

class CPosixSerialDevice final : public ISerialDevice {
  public:
    CPosixSerialDevice() = default;
    CPosixSerialDevice(const CPosixSerialDevice&) = delete;
    CPosixSerialDevice& operator=(const CPosixSerialDevice&) = delete;
    ~CPosixSerialDevice() override;

    std::error_code Open(const std::string& path, int baudRate, std::string* reason) override;
    void Close() override;
    bool IsOpen() const override { return m_fd >= 0; }

    SerialIo Read(uint8_t* data, size_t size) override;
    SerialIo Write(const uint8_t* data, size_t size, int timeoutMs) override;
    std::error_code Flush() override;
    bool WaitReadable(int timeoutMs) override;

  private:
    int m_fd = -1;
    bool m_hungUp = false;  // seen by poll; reads of a hung-up terminal just return 0
};
