#pragma once
// PUBLIC CONTRACT shared by the link and the flash engine. The link's owner may add
// members and private details, but must keep these signatures and meanings.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "link/link_status.h"
#include "link/progress_window.h"

class CSettingsFile;
class ISerialDevice;  // platform/serial_device.h
class IClock;         // platform/clock.h (whole-second and millisecond time)

// How a receive ended (ReceiveXmodem).
enum class ReceiveEnd { Eot, Cancelled, ErrorLimit, Overflow, StrayLimit };
struct ReceiveResult {
    size_t bytes = 0;
    ReceiveEnd end = ReceiveEnd::ErrorLimit;
};

// Why an open failed, for a person (the log lines stay fixed texts).
struct OpenFailure {
    int error = 0;       // errno
    std::string path;    // the device path that was tried
    std::string reason;  // e.g. "device missing", "permission denied (add the user to dialout)",
                         // "port busy (held by process 1234)"
};

class CSerialLink : public CLinkStatus {
  public:
    // Opens portName (see ResolvePortPath) at the settings' "BaudRate"; failure shows as
    // a non-zero GetStatus() (errno). progress receives the sender's progress (may be null).
    CSerialLink(const std::string& portName, const std::atomic<int32_t>* cancelFlag,
                IProgressWindow* progress, const CSettingsFile& settings);
    // Same on a given device and clock (tests, other systems).
    CSerialLink(std::unique_ptr<ISerialDevice> device, const std::string& path, int baudRate,
                const std::atomic<int32_t>* cancelFlag, IProgressWindow* progress,
                const IClock& clock);
    ~CSerialLink() override;

    bool IsOpen() const;
    const OpenFailure& LastOpenFailure() const;

    virtual std::string ReadLine();
    virtual ReceiveResult ReceiveXmodem(uint8_t* destination, size_t capacity);
    virtual int32_t ReadByte(uint8_t* out);  // never waits
    virtual int32_t WriteByte(uint8_t value, int32_t wait);
    virtual int32_t SendXmodemBuffer(const uint8_t* data, int32_t length);
    virtual int32_t SendXmodemFile(const std::string& path);
    virtual int16_t ReceivePacket(uint16_t expected, uint8_t* packet, uint8_t* request,
                                  uint16_t* mode);
    virtual int32_t SendPacket(int16_t number, const uint8_t* data, int16_t crcMode);
    virtual uint32_t Crc16(const uint8_t* data);
    virtual void StartTimer();
    virtual bool TimerExpired();

    // Blocks until a byte can be read or timeoutMs has passed; true when readable.
    // Lets callers that would poll in a loop sleep instead of spinning.
    virtual bool WaitReadable(int timeoutMs);

  private:
    void Open(const std::string& path, int baudRate);
    // Writes size bytes with WriteByte's rules applied to whatever is still unwritten.
    int32_t WriteBlock(const uint8_t* data, size_t size, bool retry);
    // Sleeps until a byte may be read, but never past the moment the timer runs out.
    void WaitReadableWithinTimer();
    // The next byte, waiting for it until the timer runs out; false when it ran out first.
    bool ReadByteWithinTimer(uint8_t* out);
    bool CancelRequested() const;
    void ReportProgress(int32_t offset, int32_t length);
    // The sender's wait for a control character: the character, or a failed result.
    int32_t WaitForControlCharacter(uint8_t* character);

    std::unique_ptr<ISerialDevice> m_port;
    IProgressWindow* m_progress = nullptr;
    int64_t m_timerStart = 0;
    const std::atomic<int32_t>* m_cancelFlag = nullptr;
    const IClock& m_clock;
    OpenFailure m_openFailure;
};

// "COMn" -> the settings key "COMn" when present, else /dev/ttyS(n-1); a name with '/'
// is used as it is; any other name is /dev/<name>.
std::string ResolvePortPath(const std::string& portName, const CSettingsFile& settings);
