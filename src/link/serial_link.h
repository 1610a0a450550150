#pragma once
// One open serial port: byte reads that never wait, writes with a bounded retry, waits for
// input, and the XMODEM transfers that the engines run over it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <system_error>

#include "link/link_status.h"
#include "link/progress_window.h"
#include "link/xmodem_engine.h"
#include "link/xmodem_receiver.h"

class ISerialDevice;  // platform/serial_device.h
class IClock;         // platform/clock.h (whole-second and millisecond time)

// Why an open failed, for a person (the log lines stay fixed texts).
struct OpenFailure {
    std::error_code error;
    std::string path;    // the device path that was tried
    std::string reason;  // e.g. "device missing", "permission denied (add the user to dialout)",
                         // "port busy (held by process 1234)"
};

// How the last transfer sent went, for a program that watches the run. The outcome is a
// fixed word: delivered, stopped, timeout, invalid_answer, cancelled_by_device, write_failed,
// read_failed, refused_too_often, start_repeated, or not_sent when no packet could go.
struct SendReport {
    const char* outcome = "not_sent";
    int packets = 0;  // acknowledged
    int resends = 0;  // packets sent again after a refusal
    bool crc = false;
};

// The status (GetStatus) holds LinkStatus codes only: LINK_NOT_OPEN after a failed open,
// and how a send failed when its file could not be read or its receiver timed out,
// cancelled or sent something else. The system's errors are kept apart (LastOsError,
// LastOpenFailure).
class CSerialLink : public CLinkStatus {
  public:
    // Opens devicePath at baudRate; failure shows as a non-zero GetStatus(). progress
    // receives the sender's progress (may be null).
    CSerialLink(const std::string& devicePath, int baudRate, const std::atomic<int32_t>* cancelFlag,
                IProgressWindow* progress);
    // Same on a given device and clock (tests, other systems).
    CSerialLink(std::unique_ptr<ISerialDevice> device, const std::string& devicePath, int baudRate,
                const std::atomic<int32_t>* cancelFlag, IProgressWindow* progress,
                const IClock& clock);
    ~CSerialLink() override;

    bool IsOpen() const;
    // Where the sender's progress goes from now on; returns where it went before.
    IProgressWindow* ReplaceProgressWindow(IProgressWindow* progress) {
        IProgressWindow* previous = m_progress;
        m_progress = progress;
        return previous;
    }
    const OpenFailure& LastOpenFailure() const;
    // The error of the last platform call of this link that failed; empty when none did.
    std::error_code LastOsError() const { return m_osError; }
    const SendReport& LastSend() const { return m_lastSend; }

    // Receives one transfer into destination (CRC mode), at most capacity bytes.
    virtual ReceiveResult ReceiveXmodem(uint8_t* destination, size_t capacity);
    virtual LinkStatus ReadByte(uint8_t* out);  // never waits
    // retry: write again, up to a hundred times, when a write moved nothing.
    virtual LinkStatus WriteByte(uint8_t value, bool retry);
    // Sends length bytes as one transfer; progress and the cancel flag as given at construction.
    virtual LinkStatus SendXmodemBuffer(const uint8_t* data, int32_t length);
    virtual LinkStatus SendXmodemFile(const std::string& path);

    // Blocks until a byte can be read or timeoutMs has passed; true when readable.
    // Lets callers that would poll in a loop sleep instead of spinning.
    virtual bool WaitReadable(int timeoutMs);

    // Carries out one step of an engine on this port and returns the engine's next step: a
    // Write goes out with WriteByte's retries; a Read sleeps until a byte may be read (not
    // past the step's deadline), then polls once.
    XmodemStep Perform(IXmodemEngine& engine, const XmodemStep& step);

  private:
    void Open(const std::string& devicePath, int baudRate);
    // Writes the bytes with WriteByte's rules applied to whatever is still unwritten.
    LinkStatus WriteBlock(std::span<const uint8_t> bytes, bool retry);
    void WaitReadableUntil(int64_t deadlineSeconds);

    std::unique_ptr<ISerialDevice> m_port;
    IProgressWindow* m_progress = nullptr;
    const std::atomic<int32_t>* m_cancelFlag = nullptr;
    const IClock& m_clock;
    OpenFailure m_openFailure;
    std::error_code m_osError;
    SendReport m_lastSend;
};
