// The link's serial device on Windows: CWin32SerialPort behind the device interface.
#include <memory>

#include "platform/serial_device.h"
#include "platform/win32/serial_port_win32.h"

namespace {

class CWin32SerialDevice final : public ISerialDevice {
  public:
    int Open(const std::string& path, int baudRate, std::string* reason) override {
        // The result is the system error value, and 0 means the port opened.
        return m_port.Open(path, baudRate, reason).value();
    }
    void Close() override { m_port.Close(); }
    bool IsOpen() const override { return m_port.IsOpen(); }
    long Read(uint8_t* data, size_t size) override { return Result(m_port.Read(data, size)); }
    long Write(const uint8_t* data, size_t size, int timeoutMs) override {
        return Result(m_port.Write(data, size, timeoutMs));
    }
    int Flush() override { return m_port.Flush().value(); }
    bool WaitReadable(int timeoutMs) override { return m_port.WaitReadable(timeoutMs); }

  private:
    // Folds a SerialIo into one number: the byte count on success, otherwise the negated error
    // value. For example, error 5 gives -5. A read that handed out its look-ahead byte and then
    // failed therefore reports only the error, not the byte.
    static long Result(const SerialIo& io) {
        return io.error ? -static_cast<long>(io.error.value()) : static_cast<long>(io.count);
    }

    CWin32SerialPort m_port;
};

}  // namespace

// Each call makes a new device whose port is not yet open.
std::unique_ptr<ISerialDevice> CreateSerialDevice() {
    return std::make_unique<CWin32SerialDevice>();
}
