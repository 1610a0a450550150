/*
 * Plays the device side of a flash session over one link. It waits for the host's wake-up and
 * command, then sends request tags and receives each transfer in turn: the algorithm, the
 * parameter block and the image blocks. It ends by answering with a success or an error tag, and
 * the chosen Scenario twists one step of this. Run drives everything: AwaitWakeUp leads to
 * AwaitCommand, a good handshake leads to RunRequests, and every request goes through Request,
 * which records the transfer in m_report. Fail keeps only the first reason for a failure, and
 * ReportError speaks at most one error to the host.
 */
#include "simulated_device.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <utility>
#include <vector>

#include "fd_serial_device.h"
#include "link/serial_link.h"

namespace {

const std::string kWakeUp = "\r\r";
const std::string kVersionQuery = "\rVER\r";
const std::string kCommand = "program_download\r";
constexpr int64_t kMinPauseMs = 2000;
// The device stamps bytes when it reads them, after they arrived: on a busy machine (tests
// side by side with builds, a load of 19 on two cores) its read of the wake-up was seen to lag
// by over 500 ms. The exact pause is checked on the flash engine's fake clock; this one
// catches a pause left out or cut short.
constexpr int64_t kPauseToleranceMs = 1000;
// This is the longest wait for the first command byte after the wake-up; the pause itself should
// be about kMinPauseMs.
constexpr int kPauseWaitMs = 10000;
// Each later byte of the command must follow the previous one within this time.
constexpr int kCommandByteTimeoutMs = 5000;
constexpr int kTalkWriteMs = 100;  // a host that stops reading leaves the talk waiting no longer
constexpr size_t kPacketBytes = 128;
constexpr size_t kAlgorithmCapacity = 4 * 1024 * 1024;
// Rounds the parameter block up to whole 128-byte packets; 300 bytes would take 384.
constexpr size_t kParameterCapacity =
    (kParameterBlockBytes + kPacketBytes - 1) / kPacketBytes * kPacketBytes;
constexpr uint16_t kRefusedPacketAfter = 1;  // refuse packet 2 of the parameter block
constexpr uint16_t kTwistAfter = 2;          // cancel or vanish while packet 3 waits for an answer
// What an endlessly talking device prints: no colon, so no request tag can form.
const std::string kTalkLine = "Tarnwick self test running, all cells nominal\r\n";

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Turns text into a printable form for a report field or a spoken line. CR and LF become "\r" and
// "\n", and any other non-printing byte becomes "\xHH" in upper-case hex, so byte 27 becomes
// "\x1B".
std::string Printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (std::isprint(c)) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Rounds up to a multiple of kPacketBytes: 1000 gives 1024, 0x8000 stays 32768 and 0 stays 0.
size_t WholePackets(size_t length) {
    return (length + kPacketBytes - 1) / kPacketBytes * kPacketBytes;
}

// "" when the transfer carried the file (and fill bytes up to whole packets).
std::string CompareAlgorithm(const std::vector<uint8_t>& received, const std::string& path) {
    // The received length must equal the file's length rounded up to whole packets, so a 300-byte
    // file arrives as 384 bytes. Only the file's own bytes are compared; the fill after them is
    // not.
    std::vector<uint8_t> expected;
    if (!ReadWholeFile(path, &expected)) return "cannot read " + path;
    if (received.size() != WholePackets(expected.size())) {
        return std::to_string(received.size()) + " bytes, file has " +
               std::to_string(expected.size());
    }
    if (!std::equal(expected.begin(), expected.end(), received.begin())) return "bytes differ";
    return "";
}

std::string CompareImage(const std::vector<uint8_t>& image, const std::string& path) {
    std::vector<uint8_t> expected;
    if (!ReadWholeFile(path, &expected)) return "cannot read " + path;
    // The image must match the file exactly in both length and content, with no rounding to
    // packets.
    if (image.size() != expected.size()) {
        return std::to_string(image.size()) + " bytes, file has " + std::to_string(expected.size());
    }
    if (image != expected) return "bytes differ";
    return "";
}

}  // namespace

CSimulatedDevice::CSimulatedDevice(const SimOptions& options, CSerialLink& link,
                                   CFdSerialDevice& device)
    : m_options(options), m_link(link), m_device(device) {
    m_report.scenario = ScenarioName(options.scenario);
    m_report.mode = options.checksum ? "checksum" : "crc";
}

SimReport CSimulatedDevice::Run() {
    if (AwaitWakeUp()) RunRequests();
    // A failure the host can still hear is said as the device says every failure.
    const bool gone =
        m_options.scenario == Scenario::Vanish || m_options.scenario == Scenario::Hangup;
    // The listed scenarios have either dropped the line or are meant to keep to one kind of
    // output, so they get no spoken error. ReportError itself prevents a verdict already given by
    // Conclude from being said twice.
    if (!m_report.failure.empty() && m_device.Connected() && !m_device.HungUp() && !gone &&
        m_options.scenario != Scenario::Silent && m_options.scenario != Scenario::EndlessTalk &&
        m_options.scenario != Scenario::Mute && m_options.scenario != Scenario::Trickle &&
        m_options.scenario != Scenario::MessgLoop) {
        ReportError(m_report.failure);
    }
    // Vanish and Hangup have already closed the device's end, so there is nothing to wait for in
    // those cases.
    if (!gone && m_device.Connected()) WaitForHangUp();
    // The counters are read last so that they include the error text and anything drained while
    // waiting.
    m_report.bytesFromHost = m_device.BytesFromHost();
    m_report.bytesToHost = m_device.BytesToHost();
    m_report.answerTimesUs = m_device.AnswerTimesUs();
    return m_report;
}

// Polls for one byte until the deadline. It returns false on a timeout or once the host has hung
// up, even for a byte that arrives together with the hang-up. On success it stamps the moment of
// reading and echoes the byte when asked. For endless-talk from the port's opening it also turns
// talking on, after which each pass writes a line and only polls instead of waiting.
bool CSimulatedDevice::ReadByteWithin(int timeoutMs, uint8_t* out, SimClock::time_point* when) {
    auto deadline = SimClock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (m_device.HungUp()) return false;
        if (m_link.ReadByte(out) == LINK_OK && !m_device.HungUp()) {
            *when = SimClock::now();
            if (m_options.echo) m_link.WriteByte(*out, 1);
            if (m_options.scenario == Scenario::EndlessTalk && m_options.talkFromOpen) {
                m_talking = true;
            }
            return true;
        }
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SimClock::now());
        if (left.count() <= 0) return false;
        if (m_talking) {
            TalkOneLine();
            m_link.WaitReadable(0);
        } else {
            m_link.WaitReadable(static_cast<int>(left.count()));
        }
    }
}

// Waits for "\r\r", answering version queries meanwhile when asked to.
bool CSimulatedDevice::AwaitWakeUp() {
    std::string seen;
    uint8_t byte = 0;
    SimClock::time_point when;
    for (;;) {
        // The connect timeout starts afresh for every byte, so it limits the gap between bytes
        // rather than the whole wait.
        if (!ReadByteWithin(m_options.connectTimeoutMs, &byte, &when)) {
            m_report.handshake =
                "failed: no wake-up within " + std::to_string(m_options.connectTimeoutMs) + " ms";
            Fail(m_report.handshake);
            return false;
        }
        seen += static_cast<char>(byte);
        // Without version answering, anything before "\r\r" fails: "\rVER\r\r" ends in the wake-up
        // but is not equal to it. With answering on, each "\rVER\r" gets versionAnswer and clears
        // seen, so a query followed by "\r\r" passes.
        if (m_options.answerVersion && EndsWith(seen, kVersionQuery)) {
            Say(m_options.versionAnswer);
            ++m_report.versionQueries;
            seen.clear();
        } else if (EndsWith(seen, kWakeUp)) {
            break;
        }
    }
    // The host counts as connected once any wake-up is seen, even one that then fails the check
    // below.
    m_device.SetConnected();
    // With version answering on, other bytes before the wake-up are let through.
    if (seen != kWakeUp && !m_options.answerVersion) {
        m_report.handshake = "failed: \"" + Printable(seen) + "\" before the command";
        Fail(m_report.handshake);
        return false;
    }
    return AwaitCommand(when);
}

bool CSimulatedDevice::AwaitCommand(SimClock::time_point wakeUp) {
    uint8_t byte = 0;
    SimClock::time_point when;
    // Already there once the wake-up was read: the machine held the device up past the
    // pause, which it then cannot measure (pause_ms stays -1).
    const bool measurable = !m_link.WaitReadable(0);
    // The pause runs from the reading of the last wake-up byte to the reading of the first command
    // byte.
    if (!ReadByteWithin(kPauseWaitMs, &byte, &when)) {
        m_report.handshake = "failed: nothing after the wake-up";
        Fail(m_report.handshake);
        return false;
    }
    if (measurable) {
        m_report.pauseMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(when - wakeUp).count();
    }
    std::string command(1, static_cast<char>(byte));
    // Reading stops after as many bytes as kCommand holds, or at the first gap of 5 s; a short or
    // wrong command then fails the comparison below.
    while (command.size() < kCommand.size() &&
           ReadByteWithin(kCommandByteTimeoutMs, &byte, &when)) {
        command += static_cast<char>(byte);
    }
    if (command != kCommand) {
        m_report.handshake = "failed: command \"" + Printable(command) + "\"";
    } else if (measurable && m_report.pauseMs < kMinPauseMs - kPauseToleranceMs) {
        m_report.handshake = "failed: pause of " + std::to_string(m_report.pauseMs) + " ms";
    } else {
        m_report.handshake = "ok";
        return true;
    }
    Fail(m_report.handshake);
    return false;
}

void CSimulatedDevice::Say(const std::string& text) {
    for (char c : text) m_link.WriteByte(static_cast<uint8_t>(c), 1);
}

std::string CSimulatedDevice::TagText(const std::string& tag) const {
    std::string text = tag;
    if (m_options.scenario == Scenario::Lowercase) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Every tag is preceded by CR LF. The REQUEST line shows the tag as sent, which is lower case in
// the lowercase scenario, and std::endl flushes it so a waiting test sees it at once.
void CSimulatedDevice::SendTag(const std::string& tag) {
    Say("\r\n" + TagText(tag));
    if (m_options.sayRequests) std::cout << "REQUEST " << TagText(tag) << std::endl;
}

// Sets the checksum mode on every plan, so callers need not. The tag as sent, how the transfer
// ended and its byte count are appended to the report whatever the outcome.
TransferOutcome CSimulatedDevice::Request(const std::string& tag, size_t capacity,
                                          TransferPlan plan) {
    plan.checksum = m_options.checksum;
    // Ready before the request, as a device's memory is: filling megabytes after the ':'
    // would be counted as the host's time to answer.
    std::vector<uint8_t> space(capacity);
    SendTag(tag);
    // transfers is still empty only before the first request, so the stray ACK goes out at most
    // once per session.
    if (m_options.scenario == Scenario::StrayAck && m_report.transfers.empty()) {
        m_link.WriteByte(0x06, 1);  // an ACK of nothing, before the first request
    }
    m_device.ExpectAnswer();
    TransferOutcome outcome = ReceiveTransfer(m_link, m_device, std::move(space), plan);
    m_report.transfers.push_back({TagText(tag), outcome.end, outcome.data.size()});
    m_report.refusalsSent += outcome.refusalsSent;
    return outcome;
}

// After a hang-up this message becomes the failure only if no earlier failure was recorded.
bool CSimulatedDevice::HostStillThere(const char* step) {
    if (!m_device.HungUp()) return true;
    Fail(std::string("host closed the port ") + step);
    return false;
}

void CSimulatedDevice::RunRequests() {
    Say("\r\nTarnwick download program\r\nErasing flash ... done\r\n");
    // The five scenarios that never start a transfer return at once with a failure. Error and
    // Unsupported send their tag and then, if the host is still there, go on to the normal
    // algorithm request. parms-first asks for the parameters here and again after the algorithm,
    // and the result of this first request is ignored.
    switch (m_options.scenario) {
        case Scenario::Silent:
            Fail("silent by script");
            return;
        case Scenario::Mute:
            SendTag("ALGRM:");
            Fail("mute by script");
            return;
        case Scenario::EndlessTalk:
            TalkUntilHangUp();
            Fail("talked by script");
            return;
        case Scenario::Trickle:
            TrickleUntilHangUp();
            Fail("trickled by script");
            return;
        case Scenario::MessgLoop:
            RepeatMessageUntilHangUp();
            Fail("repeated a message by script");
            return;
        case Scenario::Error:
            Say("Flash controller reports a fault\r\n");
            SendTag("ERROR:");
            break;
        case Scenario::Unsupported:
            SendTag("FOOBR:");
            break;
        case Scenario::ParmsFirst:
            RequestParameters();
            break;
        default:
            break;
    }
    if (!HostStillThere("before the algorithm request") || !RequestAlgorithm()) return;
    if (m_options.scenario == Scenario::Messg) {
        Say("Algorithm started, 3 sectors erased\r\n");
        SendTag("MESSG:");
    }
    if (!RequestParameters()) return;
    // The out-of-range request sits between the parameters and block 0, and the flash goes on
    // whatever its result.
    if (m_options.scenario == Scenario::OutOfRange) RequestOutOfRangeBlock();
    if (m_options.scenario == Scenario::MalformedBlock) {
        RequestMalformedBlock();
        return;
    }
    if (!HostStillThere("after the parameters")) return;
    RequestBlocks();
    // Only the hangup scenario closes the device's end during the blocks, and once it has, no one
    // is left to conclude to.
    if (!m_device.IsOpen()) return;  // hung up by script
    if (HostStillThere("before the verdict")) Conclude();
}

// Any end other than Complete fails the session. A mismatch with --expect-algorithm does not fail
// it here, but it shows in the report and later makes Conclude answer with an error.
bool CSimulatedDevice::RequestAlgorithm() {
    TransferOutcome outcome = Request("AL" + m_options.suffix + ":", kAlgorithmCapacity, {});
    if (outcome.end != TransferEnd::Complete) {
        Fail(std::string("algorithm transfer: ") + TransferEndName(outcome.end));
        return false;
    }
    m_algorithm = std::move(outcome.data);
    m_report.algorithmBytes = m_algorithm.size();
    if (!m_options.expectAlgorithm.empty()) {
        std::string diff = CompareAlgorithm(m_algorithm, m_options.expectAlgorithm);
        m_report.algorithm = diff.empty() ? "matches" : "differs: " + diff;
    }
    return true;
}

bool CSimulatedDevice::RequestParameters() {
    TransferPlan plan;
    switch (m_options.scenario) {
        case Scenario::Nak:
            plan = {false, Twist::Refuse, kRefusedPacketAfter, m_options.naks, 10};
            break;
        case Scenario::Can:
            plan = {false, Twist::Cancel, kTwistAfter, 0, 10};
            break;
        case Scenario::Vanish:
            plan = {false, Twist::Vanish, kTwistAfter, 0, 10};
            break;
        default:
            break;
    }
    TransferOutcome outcome = Request("PARMS:", kParameterCapacity, plan);
    if (outcome.end == TransferEnd::Vanished) {
        Fail("vanished by script");
        return false;
    }
    // If the host has hung up after the CAN, HostStillThere's message becomes the failure, because
    // Fail keeps the first reason.
    if (outcome.end == TransferEnd::CancelledByDevice && HostStillThere("after the CAN")) {
        outcome =
            Request("PARMS:", kParameterCapacity, {});  // a host that goes on gets asked again
    }
    if (outcome.end != TransferEnd::Complete) {
        Fail(std::string("parameter transfer: ") + TransferEndName(outcome.end));
        return false;
    }
    // A block that decodes badly does not end the session: the method still returns true,
    // RequestBlocks then asks for nothing, and Conclude answers with the decode error.
    std::string error = DecodeParameterBlock(outcome.data, &m_params);
    m_paramsOk = error.empty();
    m_report.params = m_paramsOk ? "ok" : "failed: " + error;
    return true;
}

// Blocks are numbered from 0, so m_params.count is one past the last: with 4 blocks this asks for
// "BL004:", or "BL  4:" with blank numbers. Any data the host sends for it fails the session.
void CSimulatedDevice::RequestOutOfRangeBlock() {
    char tag[16];
    std::snprintf(tag, sizeof tag, m_options.blankNumbers ? "BL%3u:" : "BL%03u:",
                  static_cast<unsigned>(m_params.count));
    TransferPlan plan;
    plan.errorLimit = 1;  // the host is not expected to answer; one empty wait will do
    TransferOutcome outcome = Request(tag, m_options.blockSize, plan);
    if (!outcome.data.empty()) Fail("the host sent data for block " + std::string(tag));
}

// The host should refuse the tag as unsupported; block 0 (what "abc" reads as) is wrong.
void CSimulatedDevice::RequestMalformedBlock() {
    TransferPlan plan;
    plan.errorLimit = 1;
    TransferOutcome outcome = Request(m_options.blockTag, m_options.blockSize, plan);
    Fail(outcome.data.empty() ? "malformed block tag by script"
                              : "the host sent data for " + m_options.blockTag);
}

// In one write: byte by byte, a busy machine slowed the talk so much that the host's bound in
// bytes took longer to reach than the tests allow.
void CSimulatedDevice::TalkOneLine() {
    m_device.Write(reinterpret_cast<const uint8_t*>(kTalkLine.data()), kTalkLine.size(),
                   kTalkWriteMs);
}

// m_talking also makes ReadByteWithin talk. Host input is drained between lines, and the loop ends
// at a hang-up or after lingerMs.
void CSimulatedDevice::TalkUntilHangUp() {
    m_talking = true;
    auto deadline = SimClock::now() + std::chrono::milliseconds(m_options.lingerMs);
    uint8_t byte = 0;
    while (!m_device.HungUp() && SimClock::now() < deadline) {
        TalkOneLine();
        while (!m_device.HungUp() && m_link.ReadByte(&byte) == LINK_OK) {
        }
    }
}

// A device busy with something of its own: a dot now and then, never a request.
void CSimulatedDevice::TrickleUntilHangUp() {
    auto deadline = SimClock::now() + std::chrono::milliseconds(m_options.lingerMs);
    uint8_t byte = 0;
    // lingerMs limits the whole trickle, with one dot sent per wait of trickleMs.
    while (!m_device.HungUp() && SimClock::now() < deadline) {
        Say(".");
        m_link.WaitReadable(m_options.trickleMs);
        while (!m_device.HungUp() && m_link.ReadByte(&byte) == LINK_OK) {
        }
    }
}

// A device stuck in a loop that tells the same thing again and again, and asks for nothing.
void CSimulatedDevice::RepeatMessageUntilHangUp() {
    const std::string message = "\r\nErasing sector 0 ... busy\r\nMESSG:";
    auto deadline = SimClock::now() + std::chrono::milliseconds(m_options.lingerMs);
    uint8_t byte = 0;
    while (!m_device.HungUp() && SimClock::now() < deadline) {
        m_device.Write(reinterpret_cast<const uint8_t*>(message.data()), message.size(),
                       kTalkWriteMs);
        // When messgMs is 0 this only polls, so the messages follow one another as fast as the
        // writes complete.
        m_link.WaitReadable(m_options.messgMs);
        while (!m_device.HungUp() && m_link.ReadByte(&byte) == LINK_OK) {
        }
    }
}

// Asks for the blocks in order from 0, and the first block that does not complete ends the loop
// with a failure. Without a valid parameter block nothing is asked.
void CSimulatedDevice::RequestBlocks() {
    if (!m_paramsOk) return;
    size_t capacity = WholePackets(m_options.blockSize);
    for (uint32_t i = 0; i < m_params.count; ++i) {
        char tag[16];
        std::snprintf(tag, sizeof tag,
                      m_options.blankNumbers ? "BL%3u:" : "BL%03u:", static_cast<unsigned>(i));
        TransferPlan plan;
        // Only block 0 carries the twist, and hangupAfter packets are taken before the device's
        // end goes away.
        if (m_options.scenario == Scenario::Hangup && i == 0) {
            plan = {false, Twist::Vanish, static_cast<uint16_t>(m_options.hangupAfter), 0, 10};
        }
        TransferOutcome outcome = Request(tag, capacity, plan);
        if (outcome.end == TransferEnd::Vanished) {
            Fail("hung up by script");
            return;
        }
        if (outcome.end != TransferEnd::Complete) {
            Fail(std::string("block ") + std::to_string(i) + ": " + TransferEndName(outcome.end));
            return;
        }
        m_blocks.push_back(std::move(outcome.data));
        m_report.blocks = m_blocks.size();
    }
}

// Reports success only for a complete, consistent flash; anything else is an "ERROR:".
void CSimulatedDevice::Conclude() {
    // Only the first problem found is reported, checked in this order: blocks against the
    // parameters (or the decode error), the image against its file, the algorithm against its
    // file, an earlier failure, and then the verify-fail script.
    std::string problem =
        m_paramsOk ? CheckBlocks(m_params, m_blocks, m_options.baseAddress, m_options.blockSize)
                   : m_report.params;
    // A failing block check replaces the report's "ok" for params.
    if (m_paramsOk && !problem.empty()) m_report.params = "failed: " + problem;
    std::vector<uint8_t> image = JoinImage(m_params, m_blocks);
    m_report.imageBytes = image.size();
    if (!m_options.expectImage.empty()) {
        std::string diff = CompareImage(image, m_options.expectImage);
        m_report.image = diff.empty() ? "matches" : "differs: " + diff;
        if (problem.empty() && !diff.empty()) problem = "image differs: " + diff;
    }
    if (problem.empty() && m_report.algorithm.rfind("differs", 0) == 0) {
        problem = "algorithm " + m_report.algorithm;
    }
    // A failure recorded earlier, such as data sent for the out-of-range block, still turns the
    // verdict into an error.
    if (problem.empty() && !m_report.failure.empty()) problem = m_report.failure;
    if (problem.empty() && m_options.scenario == Scenario::VerifyFail) {
        problem = "cell at 0x01000000: stuck bit by script";
    }
    if (problem.empty()) {
        Say("Programming ... verified\r\n");
        SendTag("ALLOK:");
        return;
    }
    Fail(problem);
    ReportError(problem);
}

// m_errorSpoken limits this to one spoken error per session, so the call in Run adds nothing after
// Conclude has already spoken.
void CSimulatedDevice::ReportError(const std::string& problem) {
    if (m_errorSpoken) return;
    m_errorSpoken = true;
    // A colon would end a tag early ("failed:" reads as the request "ailed:").
    std::string text = "Verify failed - " + problem;
    // For example, the problem "block 2: x" is said as "Verify failed - block 2  x", followed by
    // CR LF and the ERROR: tag.
    std::replace(text.begin(), text.end(), ':', ' ');
    Say(Printable(text) + "\r\n");
    SendTag("ERROR:");
}

// Keeps the first reason given; later calls are ignored, so the report names what went wrong
// first.
void CSimulatedDevice::Fail(const std::string& why) {
    if (m_report.failure.empty()) m_report.failure = why;
}

// Closing our end while the host still reads would throw away what it has not read yet.
void CSimulatedDevice::WaitForHangUp() {
    // Drains the host's input until it closes the port or lingerMs has passed.
    auto deadline = SimClock::now() + std::chrono::milliseconds(m_options.lingerMs);
    uint8_t byte = 0;
    while (!m_device.HungUp() && SimClock::now() < deadline) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SimClock::now());
        // Taking the maximum with 1 keeps the wait positive when less than a millisecond is left.
        if (m_link.WaitReadable(static_cast<int>(std::max<int64_t>(left.count(), 1)))) {
            while (!m_device.HungUp() && m_link.ReadByte(&byte) == LINK_OK) {
            }
        }
    }
}
