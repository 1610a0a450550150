#include "flash/flash_run.h"

#include <bit>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "flash/download_handshake.h"
#include "flash/exit_stage.h"
#include "flash/flash_app.h"
#include "flash/flash_texts.h"
#include "flash/flash_timing.h"
#include "flash/flash_window.h"
#include "flash/input_file.h"
#include "flash/prewake_checks.h"
#include "flash/printable_text.h"
#include "flash/request_tag.h"
#include "flash/run_event_words.h"
#include "flash/run_reasons.h"
#include "flash/suffixed_name.h"
#include "link/serial_link.h"
#include "platform/path_text.h"

CFlashRun::CFlashRun(const RunContext& context)
    : m_context(context),
      m_app(context.app),
      m_window(context.window),
      m_events(context.app.Events()),
      m_link(context.link) {}

bool CFlashRun::Interactive() const { return m_app.IsInteractive(); }

RunOutcome CFlashRun::Run() {
    m_caption = m_window.GetCaption();
    m_startMs = m_context.clock.NowMilliseconds();
    m_events.RunStarted();
    TellPrewakeWarnings();
    if (m_link == nullptr) {
        End(RunEnding::NoLink);
        return m_outcome;
    }
    m_transferProgress = m_link->ReplaceProgressWindow(this);
    RunRequests();
    m_link->ReplaceProgressWindow(m_transferProgress);
    return m_outcome;
}

void CFlashRun::RunRequests() {
    m_window.OnFlashStarted();
    HandshakeFacts handshake;
    if (!EnterDownloadMode(m_context, &handshake)) {
        const bool stopped = m_context.CancelRequested();
        if (!stopped) m_events.HandshakeFailed();
        End(stopped ? RunEnding::Cancelled : RunEnding::HandshakeFailed);
        return;
    }
    m_events.HandshakeDone(handshake.pauseMs, handshake.discarded);
    m_received.Clear();
    m_lastRequestMs = m_context.clock.NowMilliseconds();
    m_lastByteMs = m_lastRequestMs;
    while (ReadUntilTag() == Flow::Continue && HandleTag() == Flow::Continue) {
    }
}

void CFlashRun::OnFlashProgress(int percent) {
    if (m_transferProgress != nullptr) m_transferProgress->OnFlashProgress(percent);
    m_tally.TransferPercent(percent);
    ShowRunProgress();
}

void CFlashRun::ShowRunProgress() {
    const int64_t now = m_context.clock.NowMilliseconds();
    if (const auto progress = m_tally.Changed(now)) m_window.OnFlashRunProgress(*progress);
    if (!m_events.Enabled()) return;
    const RunProgress progress = m_tally.Snapshot(now);
    if (m_progressPace.Due(progress, now)) m_events.Progress(progress);
}

void CFlashRun::TellPrewakeWarnings() {
    if (!m_events.Enabled()) return;
    for (const PrewakeFinding& finding : PrewakeFindings(m_app)) {
        m_events.PrewakeWarning(finding.code, finding.text);
    }
}

void CFlashRun::TellRequest() {
    const RequestKind kind = ClassifyTag(m_received.Tag());
    std::optional<long> block;
    if (kind == RequestKind::Block) block = BlockNumber(m_received.Tag());
    m_events.Request(PrintableLine(m_message), RequestKindWord(kind), block, m_tally.Blocks());
    if (kind == RequestKind::DeviceError || kind == RequestKind::DeviceMessage) {
        m_events.DeviceText(RequestKindWord(kind), PrintableText(m_received.DeviceText()));
    }
}

void CFlashRun::TellTransferStart(RunPhase phase, uint64_t bytes, uint32_t blockIndex,
                                  std::span<const uint8_t> data) {
    TransferStartFacts facts;
    facts.kind = phase == RunPhase::SendingAlgorithm    ? TransferKind::Algorithm
                 : phase == RunPhase::SendingParameters ? TransferKind::Parameters
                                                        : TransferKind::Block;
    if (facts.kind == TransferKind::Block) {
        facts.block = blockIndex;
        facts.blocks = m_tally.Blocks();
    }
    facts.file = ResolvedPath(m_sendingFile);
    facts.bytes = bytes;
    AddDataChecks(data, &facts);
    m_events.TransferStarted(facts);
}

void CFlashRun::TellTransferEnd(uint64_t bytes, bool delivered, int64_t startMs) {
    const SendReport& report = m_link->LastSend();
    const int64_t ms = m_context.clock.NowMilliseconds() - startMs;
    m_events.TransferEnded({report.outcome, report.packets, report.resends, report.crc,
                            delivered ? bytes : 0, static_cast<double>(ms) / 1000.0});
}

void CFlashRun::TellRunEnd(RunEnding ending, std::optional<int32_t> exitCode,
                           const std::string& why, const std::string& summary) {
    const int32_t code = exitCode.value_or(0);
    const int64_t now = m_context.clock.NowMilliseconds();
    m_events.RunEnded({ResultWord(ending), StageWord((code >> 8) & 0x7F), DetailWord(code & 0x7F),
                       why, summary, m_tally.BytesDone(),
                       static_cast<double>(now - m_startMs) / 1000.0});
}

RunPlace CFlashRun::Place() const {
    return {m_tally.Phase(), m_tally.BlockIndex() + 1, m_tally.Blocks(),
            ResolvedPath(m_sendingFile)};
}

RunSent CFlashRun::Sent() const {
    return {m_tally.AlgorithmSent(), m_tally.AlgorithmBytes(), m_tally.ParametersSent(),
            m_tally.BlocksDone()};
}

CFlashRun::Flow CFlashRun::ReadUntilTag() {
    do {
        if (ReadOneByte() == Flow::Ended) return Flow::Ended;
    } while (!m_received.TagComplete());
    return Flow::Continue;
}

CFlashRun::Flow CFlashRun::ReadOneByte() {
    uint8_t* newest = m_received.ShiftForNextByte();
    int32_t result = m_link->ReadByte(newest);
    int pauses = 0;
    while (result == LINK_NO_DATA) {
        if (m_context.CancelRequested()) return End(RunEnding::Cancelled);
        // The pause ends as soon as the port is readable; a byte then read was not silence.
        const bool woken = m_link->WaitReadable(flash_timing::kPollPauseMs);
        result = m_link->ReadByte(newest);
        if (result != LINK_NO_DATA) break;
        if (++pauses > flash_timing::kSilencePauseLimit) {
            if (!Interactive()) return Silent(Silence::NoByte);
            pauses = 0;
        }
        if (WaitedTooLongForARequest()) return Silent(Silence::NoRequestInTime);
        NoticeLongWait();
        HintSilence();
        // Woken without a byte (a hang-up, say): still pause, so the loop cannot spin.
        if (woken) m_context.clock.SleepMilliseconds(flash_timing::kPollPauseMs);
    }
    if (result != LINK_OK) return ReadFailed();
    m_readFailures = 0;
    ByteHeard();
    m_deviceLines.Add(*newest);
    if (m_context.CancelRequested()) return End(RunEnding::Cancelled);
    ++m_bytesSinceRequest;
    if (WaitedTooLongForARequest()) {
        return Silent(m_bytesSinceRequest > flash_timing::kTalkWithoutRequestLimitBytes
                          ? Silence::TalkWithoutRequest
                          : Silence::NoRequestInTime);
    }
    NoticeLongWait();
    return Flow::Continue;
}

void CFlashRun::NoticeLongWait() {
    if (Interactive() || m_waitNoticeGiven || m_bytesSinceRequest == 0) return;
    const int64_t waited = m_context.clock.NowMilliseconds() - m_lastRequestMs;
    if (waited < flash_timing::kWaitNoticeMs) return;
    m_waitNoticeGiven = true;
    ShowProblem(run_reason::StillWaiting(Place(), static_cast<uint64_t>(m_bytesSinceRequest),
                                         m_messagesSinceTransfer, waited, m_context.portName,
                                         m_app.Settings().BaudRate()));
}

void CFlashRun::HintSilence() {
    if (!Interactive() || m_silenceHinted) return;
    const int64_t silent = m_context.clock.NowMilliseconds() - m_lastByteMs;
    if (silent < flash_timing::kSilenceHintMs) return;
    m_silenceHinted = true;
    m_window.OnFlashHint(run_reason::SilentHint(Place(), static_cast<uint64_t>(m_bytesSinceRequest),
                                                silent, m_context.portName,
                                                m_app.Settings().BaudRate()));
}

void CFlashRun::ByteHeard() {
    m_lastByteMs = m_context.clock.NowMilliseconds();
    if (!std::exchange(m_silenceHinted, false)) return;
    m_window.OnFlashHint("");
}

CFlashRun::Flow CFlashRun::Silent(Silence kind) {
    m_silence = kind;
    return End(RunEnding::DeviceSilent);
}

bool CFlashRun::WaitedTooLongForARequest() const {
    if (Interactive()) return false;
    return m_bytesSinceRequest > flash_timing::kTalkWithoutRequestLimitBytes ||
           m_context.clock.NowMilliseconds() - m_lastRequestMs > flash_timing::kRequestWaitLimitMs;
}

// A failed read leaves a zero in the byte's place; a port whose reads keep failing
// (an adapter pulled out) ends the run instead of being read for ever.
CFlashRun::Flow CFlashRun::ReadFailed() {
    if (m_context.CancelRequested()) return End(RunEnding::Cancelled);
    if (++m_readFailures >= flash_timing::kReadFailureLimit) {
        return End(RunEnding::PortReadFailing);
    }
    m_context.clock.SleepMilliseconds(flash_timing::kReadFailurePauseMs);
    return Flow::Continue;
}

CFlashRun::Flow CFlashRun::HandleTag() {
    m_deviceLines.Flush();
    m_tally.RequestSeen();
    m_message = m_received.TagText();
    TellRequest();
    const RequestKind kind = ClassifyTag(m_received.Tag());
    // With a person, a message sent again in a row is counted in the status line, not boxed
    // again: a device that repeats it would leave a box to close for each one.
    if (kind == RequestKind::DeviceMessage && (!Interactive() || RepeatsLastMessage())) {
        return HandleMessageWithoutBox();
    }
    EndMessageRepeats();
    m_window.OnFlashCommand(m_message);
    switch (kind) {
        case RequestKind::Parameters:
            return HandleParameterOrder();
        case RequestKind::Algorithm:
            return HandleAlgorithmRequest();
        case RequestKind::Block:
            return HandleBlockRequest();
        case RequestKind::DeviceError:
            return HandleDeviceError();
        case RequestKind::DeviceMessage:
            return HandleDeviceMessage();
        case RequestKind::Success:
            return HandleSuccess();
        case RequestKind::Unsupported:
            break;
    }
    return HandleTransferResult(LINK_UNSUPPORTED_COMMAND);
}

CFlashRun::Flow CFlashRun::HandleParameterOrder() {
    if (m_algorithmSeen) return HandleParameterRequest();
    if (!Interactive()) return End(RunEnding::ParametersFirstNonInteractive);
    ShowBox(std::string(flash_text::kParametersBeforeAlgorithm), m_app.Settings().AppName(),
            MessageKind::Warning);
    return End(RunEnding::ParametersFirstInteractive);
}

CFlashRun::Flow CFlashRun::HandleAlgorithmRequest() {
    const std::string suffix = AlgorithmSuffix(m_received.Tag());
    if (!IsPlainSuffix(suffix)) {
        // The suffix lands in a file name: it may rename the file, never point elsewhere.
        return RefuseBlockRequest(run_reason::SuffixRefused(m_message.substr(2, 3)));
    }
    m_algorithmSeen = true;
    m_suffix = suffix;
    const std::string setting = m_app.Settings().ReadAlgorithmFileAgain(m_app.GetAlgorithmFile());
    if (setting.empty()) ReportEmptySetting("Algorithm");
    const std::string name = WithSuffix(setting, m_suffix);
    m_window.OnFlashFile(name);
    m_window.OnFlashStatus(std::string(flash_text::kSendingFile));
    m_sendingFile = name;
    const std::string unusable = UnusableInputFile(name, false);
    if (!unusable.empty()) {
        m_refusal = unusable;
        return HandleTransferResult(LINK_FILE_OPEN_ERROR);
    }
    std::error_code sizeError;
    const uintmax_t size = std::filesystem::file_size(PathFromText(name), sizeError);
    std::vector<uint8_t> content;  // read for its checks only when someone watches
    if (m_events.Enabled()) {
        std::ifstream file(PathFromText(name), std::ios::binary);
        content.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return Transfer(RunPhase::SendingAlgorithm, sizeError ? 0 : size, 0, content, [&] {
        const int32_t result = m_link->SendXmodemFile(name);
        // Asked only once the open has failed: the person learns which file and why.
        if (result == LINK_FILE_OPEN_ERROR) {
            m_refusal =
                run_reason::CannotOpen("algorithm file", ResolvedPath(name), WhyCannotOpen(name));
        }
        return result;
    });
}

CFlashRun::Flow CFlashRun::HandleDeviceError() {
    if (!Interactive()) return End(RunEnding::DeviceErrorNonInteractive);
    ShowBox(m_received.DeviceText(), m_caption, MessageKind::Error);
    return ContinueAfterRequest();
}

CFlashRun::Flow CFlashRun::HandleDeviceMessage() {
    if (Interactive()) {
        const std::string text = m_received.DeviceText();
        ShowBox(text, m_caption, MessageKind::Information);
        m_lastMessage = text;
        m_sameMessages = 1;
    }
    return ContinueAfterRequest();
}

bool CFlashRun::RepeatsLastMessage() const {
    return m_sameMessages > 0 && m_received.DeviceText() == m_lastMessage;
}

// A message needs no transfer, so the wait for a transfer request goes on: a device that
// only repeats its message ends the run as a talking device does. A repeat is counted, not
// shown again, so it costs the screen (and the processor) next to nothing.
CFlashRun::Flow CFlashRun::HandleMessageWithoutBox() {
    ++m_messagesSinceTransfer;
    const std::string text = m_received.DeviceText();
    m_received.Clear();
    if (m_sameMessages > 0 && text == m_lastMessage) {
        ++m_sameMessages;
        if (std::has_single_bit(m_sameMessages)) {
            m_window.OnFlashStatus(run_reason::MessageRepeated(m_sameMessages));
        }
        return Flow::Continue;
    }
    EndMessageRepeats();
    m_lastMessage = text;
    m_sameMessages = 1;
    m_window.OnFlashCommand(m_message);
    m_window.OnFlashClear();
    m_window.OnFlashStatus(std::string(flash_text::kWaitingForRequest));
    return Flow::Continue;
}

void CFlashRun::EndMessageRepeats() {
    if (m_sameMessages > 1 && !std::has_single_bit(m_sameMessages)) {
        m_window.OnFlashStatus(run_reason::MessageRepeated(m_sameMessages));
    }
    m_sameMessages = 0;
    m_lastMessage.clear();
}

CFlashRun::Flow CFlashRun::HandleSuccess() {
    m_tally.Complete();
    ShowRunProgress();
    if (Interactive()) {
        ShowBox(std::string(flash_text::kFlashComplete), m_caption, MessageKind::Information);
    }
    return End(RunEnding::Success);
}

CFlashRun::Flow CFlashRun::HandleTransferResult(int32_t code) {
    const std::string refusal = std::exchange(m_refusal, {});
    if (code == LINK_OK) return ContinueAfterRequest();
    std::string why = refusal;
    if (why.empty() && code == LINK_UNSUPPORTED_COMMAND) {
        why = run_reason::UnsupportedRequest(m_message);
    }
    if (code == LINK_UNSUPPORTED_COMMAND) {
        m_events.RequestRefused(PrintableLine(m_message), why);
    } else if (why.empty()) {
        const std::error_code error = m_link->LastOsError();
        why = run_reason::TransferFailed(code, Place(), error ? error.message() : "");
    }
    if (Interactive()) {
        // A refusal has always reached the person as a problem; the run goes on.
        if (!refusal.empty()) {
            ShowProblem(refusal);
        } else {
            m_window.OnFlashOutcome(why);
        }
        if (m_app.ShowErrors()) {
            ShowBox(WorkerStatusText(code), m_caption, MessageKind::Error);
        }
        return ContinueAfterRequest();
    }
    ReportError(EXIT_RUN, code);
    return End(RunEnding::RequestFailedNonInteractive, code, why);
}

CFlashRun::Flow CFlashRun::Transfer(RunPhase phase, uint64_t bytes, uint32_t blockIndex,
                                    std::span<const uint8_t> data,
                                    const std::function<int32_t()>& send) {
    const int64_t startMs = m_context.clock.NowMilliseconds();
    if (m_events.Enabled()) TellTransferStart(phase, bytes, blockIndex, data);
    m_tally.StartTransfer(phase, bytes, startMs, blockIndex);
    ShowRunProgress();
    const int32_t result = send();
    // A stopped transfer reports success; the run then ends where it stood, in the transfer.
    const bool stopped = m_context.CancelRequested();
    if (m_events.Enabled()) TellTransferEnd(bytes, result == LINK_OK && !stopped, startMs);
    // The place stays that of the transfer until its result has been told.
    const Flow flow = HandleTransferResult(result);
    if (stopped) return flow;
    m_tally.EndTransfer(result == LINK_OK);
    if (flow == Flow::Continue) ShowRunProgress();
    return flow;
}

CFlashRun::Flow CFlashRun::ContinueAfterRequest() {
    // Counted from the end of the answer: a long transfer is no wait for a request.
    m_bytesSinceRequest = 0;
    m_lastRequestMs = m_context.clock.NowMilliseconds();
    m_waitNoticeGiven = false;
    m_messagesSinceTransfer = 0;
    m_window.OnFlashClear();
    m_window.OnFlashStatus(std::string(flash_text::kWaitingForRequest));
    m_received.Clear();
    return Flow::Continue;
}

CFlashRun::Flow CFlashRun::End(RunEnding ending, int32_t code, const std::string& why) {
    m_deviceLines.Flush();
    const EndingRecord record = DescribeEnding(ending, code);
    if (record.status) m_outcome.status = record.status;
    if (record.exitCode) m_app.SetExitCode(record.exitCode->stage, record.exitCode->code);
    const std::string reason = ending == RunEnding::Success ? "" : why.empty() ? Why(ending) : why;
    if (!why.empty() && Interactive() &&
        (ending == RunEnding::ImageLayoutRefused || ending == RunEnding::ImageOpenFailed)) {
        // An interactive window has always shown these as a problem the person confirms.
        ShowProblem(why);
    } else if (ending != RunEnding::Success) {
        m_window.OnFlashOutcome(reason);
    }
    for (const ErrorReport& error : record.errors) ReportError(error.stage, error.code);
    const int64_t now = m_context.clock.NowMilliseconds();
    std::optional<int32_t> exitCode;
    if (record.exitCode) exitCode = ComposeExitCode(record.exitCode->stage, record.exitCode->code);
    // The time a box stayed open is the person's, not the flash's.
    const std::string summary =
        run_reason::Summary(ending, exitCode, m_tally.Snapshot(now), now - m_startMs - m_boxOpenMs,
                            Place(), m_boxOpenMs);
    m_window.OnFlashOutcome(summary);
    TellRunEnd(ending, exitCode, reason, summary);
    m_window.OnFlashEnded();
    m_outcome.result = record.result;
    return Flow::Ended;
}

std::string CFlashRun::Why(RunEnding ending) const {
    switch (ending) {
        case RunEnding::NoLink:
            return run_reason::NoLink();
        case RunEnding::HandshakeFailed:
            return run_reason::HandshakeFailed(m_context.portName);
        case RunEnding::Cancelled:
            return run_reason::Stopped(Place());
        case RunEnding::DeviceSilent:
            return run_reason::Silent(
                m_silence, Place(), static_cast<uint64_t>(m_bytesSinceRequest),
                m_messagesSinceTransfer, m_context.portName, m_app.Settings().BaudRate());
        case RunEnding::ParametersFirstNonInteractive:
        case RunEnding::ParametersFirstInteractive:
            return run_reason::ParametersFirst();
        case RunEnding::AllocationFailed:
            return run_reason::NoMemory(m_sendingFile);
        case RunEnding::ImageReadFailed:
            return run_reason::ReadShort(ResolvedPath(m_sendingFile));
        case RunEnding::PortReadFailing:
            return run_reason::PortReadFailing(Place());
        case RunEnding::DeviceErrorNonInteractive:
            return run_reason::DeviceError(m_received.DeviceText());
        case RunEnding::ImageOpenFailed:
            return run_reason::CannotOpen("image file", ResolvedPath(m_sendingFile),
                                          WhyCannotOpen(m_sendingFile));
        case RunEnding::ImageLayoutRefused:
        case RunEnding::RequestFailedNonInteractive:
        case RunEnding::Success:
            break;  // given by the caller, or none
    }
    return {};
}

void CFlashRun::ShowBox(const std::string& text, const std::string& caption, MessageKind kind) {
    const int64_t opened = m_context.clock.NowMilliseconds();
    m_window.ShowMessageBox(text, caption, kind);
    m_boxOpenMs += m_context.clock.NowMilliseconds() - opened;
}

void CFlashRun::ShowProblem(const std::string& text) {
    // An interactive window shows a problem in a box the person confirms.
    const int64_t opened = m_context.clock.NowMilliseconds();
    m_window.ReportProblem(text);
    m_boxOpenMs += m_context.clock.NowMilliseconds() - opened;
}

void CFlashRun::ReportEmptySetting(const std::string& key) {
    // An empty value is kept as it is written, so the file name is the suffix alone.
    ShowProblem(run_reason::EmptySetting(key, m_app.Settings().FilePath()));
}

void CFlashRun::ReportError(int32_t stage, int32_t code) {
    // The link's own record of the system's last error: the window's thread has an error
    // number of its own, and this one names what failed on the line.
    const int systemError = m_link != nullptr ? m_link->LastOsError().value() : 0;
    m_window.OnFlashError(stage, code, systemError);
}
