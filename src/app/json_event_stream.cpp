/*
 * Writes each run event as one compact JSON line through an IEventOutput. Every public method
 * gathers its own fields and passes them to Emit. Under m_mutex, Emit adds the envelope and writes
 * the line. The envelope holds the schema version, the next sequence number, the seconds since
 * construction, the UTC time, the run number, the type, the port and the USB identity. PortChosen
 * emits nothing, and RunStarted bumps the run number: both only change envelope state that later
 * events carry. Exit statuses and the recorded code come from the two callbacks given at
 * construction.
 */
#include "app/json_event_stream.h"

#include <chrono>
#include <cstdio>

#include "app/exit_status_table.h"
#include "flash/run_event_words.h"
#include "platform/environment.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr double kMsPerSecond = 1000.0;
constexpr const char* kNothingFailed = "nothing failed";  // as the help's status table says

// The wall-clock time in RFC 3339, UTC, to the millisecond.
std::string UtcTimeText() {
    using namespace std::chrono;
    // Truncating to whole milliseconds first keeps the split below to three fractional digits: 1.5
    // s past midnight gives hours 0, minutes 0, seconds 1, subseconds 500.
    const auto now = floor<milliseconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date(day);
    // This is the time since midnight UTC; because the duration is in milliseconds, subseconds()
    // counts milliseconds.
    const hh_mm_ss time(now - day);
    // The formatted text is 24 characters plus the terminator, which fits in 32.
    char text[32];
    std::snprintf(
        text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
        static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
        static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    return text;
}

Json UsbJson(const UsbIdentity& usb) {
    return {{"vid", usb.vendorId},
            {"pid", usb.productId},
            {"serial", usb.serial},
            {"by_id", usb.byId},
            {"by_path", usb.byPath}};
}

// Complete, and any value that matches no case, falls through to "complete".
std::string PhaseWord(RunPhase phase) {
    switch (phase) {
        case RunPhase::WakingUp:
            return "waking_up";
        case RunPhase::WaitingForRequest:
            return "waiting";
        case RunPhase::SendingAlgorithm:
            return "algorithm";
        case RunPhase::SendingParameters:
            return "parameters";
        case RunPhase::SendingBlock:
            return "block";
        case RunPhase::Complete:
            break;
    }
    return "complete";
}

}  // namespace

// m_startMs is read once here, and every event's "t" is measured from it.
CJsonEventStream::CJsonEventStream(std::unique_ptr<IEventOutput> output, const IClock& clock,
                                   ExitStatusOf exitStatusOf, RecordedCode recordedCode)
    : m_output(std::move(output)),
      m_clock(clock),
      m_exitStatusOf(std::move(exitStatusOf)),
      m_recordedCode(std::move(recordedCode)),
      m_startMs(clock.NowMilliseconds()) {}

void CJsonEventStream::Emit(const char* type, const Json& fields) {
    // The lock is held across numbering, envelope and write so they stay together. Callers must
    // not hold m_mutex when calling Emit, since std::mutex is not recursive.
    const std::lock_guard lock(m_mutex);
    Json event = {{"v", kSchemaVersion},
                  {"seq", m_seq++},
                  {"t", static_cast<double>(m_clock.NowMilliseconds() - m_startMs) / kMsPerSecond},
                  {"time", UtcTimeText()},
                  {"run", m_run},
                  {"type", type},
                  {"port", m_port}};
    if (m_usb) event["usb"] = UsbJson(*m_usb);
    // ordered_json keeps insertion order, so the envelope keys lead and the event's fields follow
    // them. A field named like an envelope key would replace that key's value.
    event.update(fields);
    // Paths and arguments may hold any byte: what is not UTF-8 is replaced, never refused.
    const std::string line = event.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
    if (!m_output->Write(line)) ++m_dropped;
}

void CJsonEventStream::ProgramStarted(const ProgramStartFacts& facts) {
    Emit("program_start", {{"version", facts.version},
                           {"pid", ProcessId()},
                           {"args", facts.args},
                           {"cwd", facts.cwd},
                           {"settings_file", facts.settingsFile},
                           {"settings",
                            {{"baud_rate", facts.baudRate},
                             {"block_size", facts.blockSize},
                             {"base_address", facts.baseAddress},
                             {"algorithm_file", facts.algorithmFile},
                             {"image_file", facts.imageFile}}},
                           {"front_end", facts.frontEnd},
                           {"interactive", facts.interactive},
                           {"flags", facts.flags}});
}

void CJsonEventStream::ProgramEnded(int32_t code) {
    // m_dropped is copied under its own lock, which is released before Emit takes the same mutex.
    // The count covers lines lost before program_end, not program_end itself.
    uint64_t dropped = 0;
    {
        const std::lock_guard lock(m_mutex);
        dropped = m_dropped;
    }
    Emit("program_end",
         {{"code", code}, {"exit_status", m_exitStatusOf(code)}, {"dropped", dropped}});
}

// No event is emitted. The path and USB identity set here go into every later envelope until the
// next call.
void CJsonEventStream::PortChosen(const std::string& path, const std::optional<UsbIdentity>& usb) {
    const std::lock_guard lock(m_mutex);
    m_port = path;
    m_usb = usb;
}

void CJsonEventStream::PortOpened() { Emit("port_opened", Json::object()); }

void CJsonEventStream::PortFailed(const std::string& errnoName, const std::string& reason,
                                  int holderPid) {
    Json fields = {{"errno_name", errnoName}, {"reason", reason}};
    // A zero pid leaves the key out entirely.
    if (holderPid != 0) fields["holder_pid"] = holderPid;
    Emit("port_failed", fields);
}

void CJsonEventStream::RunStarted() {
    {
        const std::lock_guard lock(m_mutex);
        // The increment comes before Emit, so run_start already carries the new number. Runs count
        // from 1, and events before the first run carry 0.
        ++m_run;
    }
    Emit("run_start", Json::object());
}

void CJsonEventStream::PrewakeWarning(const std::string& code, const std::string& text) {
    Emit("prewake_warning", {{"code", code}, {"text", text}});
}

void CJsonEventStream::HandshakeDone(int64_t pauseMs, uint64_t discarded) {
    Emit("handshake_done", {{"pause_ms", pauseMs}, {"discarded", discarded}});
}

void CJsonEventStream::HandshakeFailed() { Emit("handshake_failed", Json::object()); }

void CJsonEventStream::Request(const std::string& tag, const std::string& kind,
                               std::optional<long> block, uint32_t blocks) {
    Json fields = {{"tag", tag}, {"kind", kind}};
    // "block" appears only when a block number is given, and "blocks" only for the kind "block".
    if (block) fields["block"] = *block;
    if (kind == "block") fields["blocks"] = blocks;
    Emit("request", fields);
}

void CJsonEventStream::TransferStarted(const TransferStartFacts& facts) {
    // "what" is inserted first so it leads the fields. Block numbers follow only for block
    // transfers, and then the file facts.
    Json fields = {{"what", TransferKindWord(facts.kind)}};
    if (facts.kind == TransferKind::Block) {
        fields["block"] = facts.block;
        fields["blocks"] = facts.blocks;
    }
    fields.update(Json{{"file", facts.file},
                       {"bytes", facts.bytes},
                       {"crc", facts.crc},
                       {"checksum", facts.checksum}});
    Emit("transfer_start", fields);
}

void CJsonEventStream::TransferEnded(const TransferEndFacts& facts) {
    Emit("transfer_end",
         {{"outcome", facts.outcome},
          {"packets", facts.packets},
          {"retries", facts.resends},
          {"mode", facts.packets > 0 || facts.resends > 0 ? (facts.crc ? "crc" : "checksum") : ""},
          {"bytes", facts.bytes},
          {"seconds", facts.seconds}});
}

void CJsonEventStream::Progress(const RunProgress& progress) {
    Json fields = {{"phase", PhaseWord(progress.phase)}, {"block", progress.block},
                   {"blocks", progress.blocks},          {"done", progress.bytesSent},
                   {"total", progress.bytesTotal},       {"percent", progress.percent}};
    // "rate" and "left" appear only when the progress has values for them.
    if (progress.bytesPerSecond) fields["rate"] = *progress.bytesPerSecond;
    if (progress.secondsLeft) fields["left"] = *progress.secondsLeft;
    Emit("progress", fields);
}

void CJsonEventStream::DeviceText(const std::string& kind, const std::string& text) {
    Emit("device_text", {{"kind", kind}, {"text", text}});
}

void CJsonEventStream::RequestRefused(const std::string& tag, const std::string& reason) {
    Emit("request_refused", {{"tag", tag}, {"reason", reason}});
}

void CJsonEventStream::RunEnded(const RunEndFacts& facts) {
    // The callback is read at the moment the run ends, so the code is whatever has been recorded
    // so far. Code 0 takes kNothingFailed as its meaning; any other code is looked up with
    // ExitStatusMeaning.
    const int32_t code = m_recordedCode();
    Emit("run_end", {{"result", facts.result},
                     {"stage", facts.stage},
                     {"detail", facts.detail},
                     {"code", code},
                     {"exit_status", m_exitStatusOf(code)},
                     {"meaning", code == 0 ? kNothingFailed : std::string(ExitStatusMeaning(code))},
                     {"why", facts.why},
                     {"summary", facts.summary},
                     {"bytes", facts.bytes},
                     {"seconds", facts.seconds}});
}
