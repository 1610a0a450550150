#pragma once
// The simulator's end of the line as a serial device, so that our own link and XMODEM
// receiver run on it. Adds what a simulated device needs: a byte rate, the host's hang-up,
// line noise on demand, byte counts and the host's answer times.

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "line_schedule.h"
#include "platform/serial_device.h"

class CFdSerialDevice : public ISerialDevice {
  public:
    // Takes ownership of fd (non-blocking). byteRate 0: no line delay.
    CFdSerialDevice(int fd, double byteRate);
    ~CFdSerialDevice() override;
    CFdSerialDevice(const CFdSerialDevice&) = delete;
    CFdSerialDevice& operator=(const CFdSerialDevice&) = delete;

    // The descriptor is open already; the line settings belong to the host's end.
    std::error_code Open(const std::string& path, int baudRate, std::string* reason) override;
    void Close() override;
    bool IsOpen() const override;
    SerialIo Read(uint8_t* data, size_t size) override;
    SerialIo Write(const uint8_t* data, size_t size, int timeoutMs) override;
    std::error_code Flush() override { return {}; }
    bool WaitReadable(int timeoutMs) override;

    // From now on a hang-up of the host ends the session. Before, a closed far end only
    // means that nobody has opened the port yet (or a port search closed it again).
    void SetConnected() { m_connected = true; }
    bool Connected() const { return m_connected; }
    bool HungUp() const { return m_hungUp; }
    // Closes the line in the middle of whatever goes on.
    void Vanish() { Close(); }
    // Flips one bit of the byte that arrives after `skip` more bytes.
    void CorruptAfter(size_t skip) { m_corruptCountdown = skip + 1; }
    // Notes the time now; the next byte from the host gives one answer time.
    void ExpectAnswer();

    uint64_t BytesFromHost() const { return m_bytesFromHost; }
    uint64_t BytesToHost() const { return m_bytesToHost; }
    const std::vector<int64_t>& AnswerTimesUs() const { return m_answerTimesUs; }

  private:
    struct PendingByte {
        uint8_t value;
        SimClock::time_point due;
    };
    void Pump();
    void NoteHangUp();
    SerialIo WriteNow(const uint8_t* data, size_t size, int timeoutMs);

    int m_fd;
    CLineSchedule m_inbound;
    CLineSchedule m_outbound;
    std::deque<PendingByte> m_pending;
    bool m_connected = false;
    bool m_hungUp = false;
    size_t m_corruptCountdown = 0;
    std::optional<SimClock::time_point> m_answerMark;
    uint64_t m_bytesFromHost = 0;
    uint64_t m_bytesToHost = 0;
    std::vector<int64_t> m_answerTimesUs;
};
