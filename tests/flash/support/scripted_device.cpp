/*
 * Plays a device on a fake clock for the serial link under test. Every byte it prints is queued
 * with the fake time it becomes readable; Read hands out one due byte at a time, and WaitReadable
 * moves the clock forward to the next byte or by the whole time-out. Writes are echoed until the
 * download command has been typed, then the script is printed step by step; a step that expects a
 * transfer switches Write to collecting XMODEM packets, and the EOT ends the transfer and resumes
 * the script.
 */
#include "scripted_device.h"

#include <stdexcept>
#include <system_error>
#include <thread>

namespace {

constexpr uint8_t kSoh = 0x01;
constexpr uint8_t kEot = 0x04;
constexpr uint8_t kAck = 0x06;
// 3 header bytes, 128 data bytes and a 2-byte CRC.
constexpr size_t kCrcPacketSize = 133;
constexpr size_t kPacketHeader = 3;
constexpr size_t kPacketData = 128;
const std::string kCommand = "program_download\r";

}  // namespace

ScriptedDevice::ScriptedDevice(FakeClock& clock, std::vector<Step> steps)
    : m_clock(clock), m_steps(std::move(steps)) {}

void ScriptedDevice::PrintAtOnce(const std::string& text) {
    // Time 0 is always in the past, so these bytes are readable at once.
    for (const char c : text) m_output.push_back({0, static_cast<uint8_t>(c)});
}

std::error_code ScriptedDevice::Open(const std::string&, int, std::string*) {
    m_open = true;
    return {};
}

bool ScriptedDevice::Available() const {
    // The front byte counts only once the fake clock has reached its time; later bytes wait behind
    // it even if due.
    return !m_output.empty() && m_output.front().at <= m_clock.NowMilliseconds();
}

SerialIo ScriptedDevice::Read(uint8_t* data, size_t size) {
    if (readsFailAlways || (readsFailAfterCommand && m_commandSeen)) {
        return {0, std::make_error_code(std::errc::io_error)};
    }
    if (size == 0 || !Available()) return {};
    data[0] = m_output.front().byte;
    m_output.pop_front();
    return {1, {}};
}

bool ScriptedDevice::WaitReadable(int timeoutMs) {
    std::this_thread::yield();
    if (Available()) return true;
    const int64_t now = m_clock.NowMilliseconds();
    // If the next byte falls within the time-out, the clock jumps exactly to it, so a wait costs
    // no more fake time than the device took to answer.
    if (!m_output.empty() && m_output.front().at <= now + timeoutMs) {
        m_clock.Advance(m_output.front().at - now);
        return true;
    }
    m_clock.Advance(timeoutMs);
    // The hook runs only when the script is finished and nothing is left to read.
    if (m_output.empty() && m_state == State::Done && onIdle) onIdle();
    return false;
}

SerialIo ScriptedDevice::Write(const uint8_t* data, size_t size, int) {
    if (throwOnWrite) throw std::runtime_error("port gone");
    for (size_t i = 0; i < size; ++i) {
        written.push_back(static_cast<char>(data[i]));
        writeTimes.push_back(m_clock.NowMilliseconds());
        if (m_state == State::Receiving) {
            Receive(data[i]);
        } else if (m_state == State::AwaitCommand) {
            Reply(data[i]);  // the device's console echoes what it is typed
            // The command is matched against everything written so far, so it is found however the
            // program splits it across writes.
            if (!written.ends_with(kCommand)) continue;
            m_commandSeen = true;
            // Steps printed after the command are timed from now, not from the last echoed byte.
            m_lastPrintAt = m_clock.NowMilliseconds();
            EmitStep(true);
        }
    }
    return {size, {}};
}

void ScriptedDevice::Print(const std::string& text, int64_t delayMs, int64_t byteGapMs) {
    // Starting from the later of the last print and now keeps steps in order: with the last print
    // at 1000500, now 1000000, a 200 ms delay and a 10 ms gap, "ab" is due at 1000700 and 1000710.
    int64_t at = std::max(m_lastPrintAt, m_clock.NowMilliseconds()) + delayMs;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i > 0) at += byteGapMs;
        m_output.push_back({at, static_cast<uint8_t>(text[i])});
    }
    m_lastPrintAt = at;
}

void ScriptedDevice::Reply(uint8_t byte) { Print(std::string(1, static_cast<char>(byte)), 0, 0); }

// Prints steps until one expects a transfer, which then waits for the program's packets.
void ScriptedDevice::EmitStep(bool commandJustSeen) {
    while (m_next < m_steps.size()) {
        const Step& step = m_steps[m_next];
        // Such a step waits for another download command; only the call that just saw the command
        // may print it.
        if (step.nextRun && !commandJustSeen) {
            m_state = State::AwaitCommand;
            return;
        }
        commandJustSeen = false;
        ++m_next;
        Print(step.text, step.delayMs, step.byteGapMs);
        if (step.transfer) {
            Reply('C');
            m_state = State::Receiving;
            return;
        }
    }
    m_state = State::Done;
}

void ScriptedDevice::Receive(uint8_t byte) {
    // An EOT is taken only between packets; inside a packet it is just a data byte.
    if (m_packet.empty() && byte == kEot) {
        transfers.push_back(std::move(m_transfer));
        m_transfer.clear();
        Reply(kAck);
        EmitStep(false);
        return;
    }
    if (m_packet.empty() && byte != kSoh) return;  // stray bytes between packets
    m_packet.push_back(byte);
    // Every packet is taken as 133 bytes; only the 128 data bytes after the three header bytes are
    // kept.
    if (m_packet.size() < kCrcPacketSize) return;
    m_transfer.insert(m_transfer.end(), m_packet.begin() + kPacketHeader,
                      m_packet.begin() + kPacketHeader + kPacketData);
    m_packet.clear();
    Reply(kAck);
}
