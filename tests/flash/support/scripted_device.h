#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "fake_clock.h"
#include "platform/serial_device.h"

// A Tarnwick in miniature behind the serial-device interface: it waits for the download
// command, then prints the steps of its script one after the other; a step that expects a
// transfer answers it as an XMODEM-CRC receiver (it asks with "C", acknowledges every
// packet and the EOT) before the next step is printed. Time is the fake clock's.
class ScriptedDevice : public ISerialDevice {
  public:
    struct Step {
        std::string text;
        bool transfer = false;  // the program is expected to answer with a transfer
        int64_t delayMs = 0;    // printed this long after the previous step
        int64_t byteGapMs = 0;  // and this long between its bytes
        bool nextRun = false;   // printed only after the next download command
    };

    ScriptedDevice(FakeClock& clock, std::vector<Step> steps);

    // Printed before the handshake; the handshake's drain should discard it.
    void PrintAtOnce(const std::string& text);
    bool throwOnWrite = false;           // the port is unusable: every write throws
    bool readsFailAfterCommand = false;  // the adapter is pulled out once the command went
    bool readsFailAlways = false;        // the adapter is gone from the start
    std::function<void()> onIdle;        // called when the script is done and the port polled

    std::error_code Open(const std::string& path, int baudRate, std::string* reason) override;
    void Close() override { m_open = false; }
    bool IsOpen() const override { return m_open; }
    SerialIo Read(uint8_t* data, size_t size) override;
    SerialIo Write(const uint8_t* data, size_t size, int timeoutMs) override;
    std::error_code Flush() override { return {}; }
    bool WaitReadable(int timeoutMs) override;

    // What the program sent: every byte, the fake time of each, and the data of each
    // finished transfer (whole packets, fill included).
    std::string written;
    std::vector<int64_t> writeTimes;
    std::vector<std::vector<uint8_t>> transfers;

  private:
    enum class State { AwaitCommand, Receiving, Done };

    void Print(const std::string& text, int64_t delayMs, int64_t byteGapMs);
    void Reply(uint8_t byte);
    void EmitStep(bool commandJustSeen);
    void Receive(uint8_t byte);
    bool Available() const;

    FakeClock& m_clock;
    std::vector<Step> m_steps;
    size_t m_next = 0;
    State m_state = State::AwaitCommand;
    bool m_open = false;
    bool m_commandSeen = false;
    struct Pending {
        int64_t at;
        uint8_t byte;
    };
    std::deque<Pending> m_output;
    int64_t m_lastPrintAt = 0;
    std::vector<uint8_t> m_packet;
    std::vector<uint8_t> m_transfer;
};
