/*
 * Runs one flash session on the worker thread. Run routes the link's progress through this object,
 * then RunRequests does the download handshake and loops, reading request tags through a
 * CRequestReader and handing each to a handler by its kind. A handler either answers the request
 * and returns Flow::Continue, or calls End, which records the outcome, exit code and reason and
 * returns Flow::Ended to stop the loop. Transfers go through Transfer, which sends on the link and
 * passes the code to HandleTransferResult. m_reader points at the reader only while the loop runs,
 * and the earlier progress window is put back once RunRequests returns.
 */
#include "flash/flash_run.h"

#include <filesystem>
#include <utility>

#include "flash/download_handshake.h"
#include "flash/exit_stage.h"
#include "flash/flash_app.h"
#include "flash/flash_texts.h"
#include "flash/input_file.h"
#include "flash/prewake_checks.h"
#include "flash/printable_text.h"
#include "flash/request_tag.h"
#include "flash/run_reasons.h"
#include "flash/suffixed_name.h"
#include "flash/wait_texts.h"
#include "link/serial_link.h"
#include "platform/path_text.h"

namespace {

// Why the run ended, when the ending does not say it by itself: what it needs to know.
struct EndingFacts {
    RunPlace place;
    Silence silence = Silence::NoByte;
    uint64_t heardBytes = 0;
    uint64_t messages = 0;
    // A reference, like sendingFile: the facts are built and used within one call of End, so the
    // strings need to outlive only that call.
    const std::string& port;
    int baudRate = 0;
    const std::string& sendingFile;
    std::string deviceText;
};

// Maps an ending to its reason text from the gathered facts. The endings whose reason the caller
// passes in, and Success, give an empty string, as does any value no case matches.
std::string WhyItEnded(RunEnding ending, const EndingFacts& facts) {
    switch (ending) {
        case RunEnding::NoLink:
            return run_reason::NoLink();
        case RunEnding::HandshakeFailed:
            return run_reason::HandshakeFailed(facts.port);
        case RunEnding::Cancelled:
            return run_reason::Stopped(facts.place);
        case RunEnding::DeviceSilent:
            return run_reason::Silent(facts.silence, facts.place, facts.heardBytes, facts.messages,
                                      facts.port, facts.baudRate);
        case RunEnding::ParametersFirstNonInteractive:
        case RunEnding::ParametersFirstInteractive:
            return run_reason::ParametersFirst();
        case RunEnding::AllocationFailed:
            return run_reason::NoMemory(facts.sendingFile);
        case RunEnding::ImageReadFailed:
            // The file is named by its absolute, normalized path, so the person sees where it was
            // looked for even when the setting is relative.
            return run_reason::ReadShort(ResolvedPath(facts.sendingFile));
        case RunEnding::PortReadFailing:
            return run_reason::PortReadFailing(facts.place);
        case RunEnding::DeviceErrorNonInteractive:
            return run_reason::DeviceError(facts.deviceText);
        case RunEnding::ImageOpenFailed:
            // WhyCannotOpen opens the file again only to get the system's reason text.
            return run_reason::CannotOpen("image file", ResolvedPath(facts.sendingFile),
                                          WhyCannotOpen(facts.sendingFile));
        case RunEnding::ImageLayoutRefused:
        case RunEnding::RequestFailedNonInteractive:
        case RunEnding::Success:
            break;  // given by the caller, or none
    }
    return {};
}

// Only non-tag read ends reach this, because RunRequests checks for Tag first; Silent and Tag both
// fall through to DeviceSilent.
RunEnding FromReadEnd(ReadEnd end) {
    switch (end) {
        case ReadEnd::Cancelled:
            return RunEnding::Cancelled;
        case ReadEnd::PortReadFailing:
            return RunEnding::PortReadFailing;
        case ReadEnd::Silent:
        case ReadEnd::Tag:
            break;
    }
    return RunEnding::DeviceSilent;
}

}  // namespace

// Holds references to the context, app and window, so the context must outlive the run.
CFlashRun::CFlashRun(const RunContext& context)
    : m_context(context),
      m_app(context.app),
      m_window(context.window),
      m_link(context.link),
      m_report(context.app.Events(), context.window, context.clock) {}

RunOutcome CFlashRun::Run() {
    // Taken once, so every message box of the run has the same caption.
    m_caption = m_window.GetCaption();
    const CProgramSettings& settings = m_app.Settings();
    // The findings are looked for only when someone watches the stream.
    m_report.Started(m_app.Events().Enabled()
                         ? PrewakeFindings(settings, m_app.GetAlgorithmFile(), m_app.GetImageFile(),
                                           m_app.GetBlockSize())
                         : std::vector<PrewakeFinding>{});
    // Ends before the progress window is swapped, so there is nothing to restore on this path.
    if (m_link == nullptr) {
        End(RunEnding::NoLink);
        return m_outcome;
    }
    // The link's progress now reaches OnFlashProgress; the window it used before is kept and put
    // back once RunRequests returns, whichever way it ends.
    m_transferProgress = m_link->ReplaceProgressWindow(this);
    CWaitTexts texts(m_report, m_window, m_context.portName, settings.BaudRate());
    // The reader lives on this stack frame; m_reader points at it only inside RunRequests.
    CRequestReader reader(*m_link, m_context.clock, m_context.cancelFlag, m_app.IsInteractive(),
                          texts);
    RunRequests(reader);
    m_link->ReplaceProgressWindow(m_transferProgress);
    return m_outcome;
}

void CFlashRun::RunRequests(CRequestReader& reader) {
    m_window.OnFlashStarted();
    HandshakeFacts handshake;
    // After a failed handshake, a stop request decides the ending: a stop ends as Cancelled, and
    // only a real failure is logged as a handshake failure.
    if (!EnterDownloadMode(m_context, &handshake)) {
        const bool stopped = m_context.CancelRequested();
        if (!stopped) m_app.Events().HandshakeFailed();
        End(stopped ? RunEnding::Cancelled : RunEnding::HandshakeFailed);
        return;
    }
    m_app.Events().HandshakeDone(handshake.pauseMs, handshake.discarded);
    // Set before reading starts so the handlers can reach the reader, and cleared afterwards
    // because the reader belongs to Run's frame.
    m_reader = &reader;
    reader.Start();
    for (;;) {
        // Any end other than a complete tag is mapped by FromReadEnd and ends the run.
        const ReadEnd end = reader.ReadUntilTag();
        if (end != ReadEnd::Tag) {
            End(FromReadEnd(end));
            break;
        }
        if (HandleTag() == Flow::Ended) break;
    }
    m_reader = nullptr;
}

// Passes each percent on to the earlier window, if there was one, and also to the report, which
// keeps the whole run's progress.
void CFlashRun::OnFlashProgress(int percent) {
    if (m_transferProgress != nullptr) m_transferProgress->OnFlashProgress(percent);
    m_report.TransferPercent(percent);
}

CFlashRun::Flow CFlashRun::HandleTag() {
    CReceiveWindow& received = m_reader->Received();
    // Flushed first so that lines the device printed before the tag are reported before the
    // request itself.
    m_reader->DeviceLines().Flush();
    m_message = received.TagText();
    const RequestKind kind = ClassifyTag(received.Tag());
    std::optional<long> block;
    if (kind == RequestKind::Block) block = BlockNumber(received.Tag());
    m_report.Request(kind, PrintableLine(m_message), block,
                     kind == RequestKind::DeviceError || kind == RequestKind::DeviceMessage
                         ? PrintableText(received.DeviceText())
                         : std::string());
    // Device messages go out before the repeat count is closed, because they are what feeds that
    // count.
    if (kind == RequestKind::DeviceMessage) return HandleDeviceText(kind);
    // Any other request ends a series of repeated messages; a nonzero count is shown once in the
    // status line.
    if (const uint64_t count = m_repeats.End()) {
        m_window.OnFlashStatus(run_reason::MessageRepeated(count));
    }
    m_window.OnFlashCommand(m_message);
    switch (kind) {
        case RequestKind::Parameters:
            return HandleParameterOrder();
        case RequestKind::Algorithm:
            return HandleAlgorithmRequest();
        case RequestKind::Block:
            return HandleBlockRequest();
        case RequestKind::DeviceError:
        case RequestKind::DeviceMessage:  // served above
            return HandleDeviceText(kind);
        case RequestKind::Success:
            return HandleSuccess();
        case RequestKind::Unsupported:
            break;
    }
    // An unsupported tag is handled as a failed transfer: the refusal is logged, then an
    // interactive run goes on and an unattended one ends.
    return HandleTransferResult(LINK_UNSUPPORTED_COMMAND);
}

CFlashRun::Flow CFlashRun::HandleParameterOrder() {
    // Parameters are served only after an algorithm request has been accepted. Otherwise the run
    // ends, and an interactive run first shows a warning box.
    if (m_algorithmSeen) return HandleParameterRequest();
    if (!m_app.IsInteractive()) return End(RunEnding::ParametersFirstNonInteractive);
    m_report.ShowBox(std::string(flash_text::kParametersBeforeAlgorithm),
                     m_app.Settings().AppName(), MessageKind::Warning);
    return End(RunEnding::ParametersFirstInteractive);
}

CFlashRun::Flow CFlashRun::HandleAlgorithmRequest() {
    const std::string suffix = AlgorithmSuffix(m_reader->Received().Tag());
    if (!IsPlainSuffix(suffix)) {
        // The suffix lands in a file name: it may rename the file, never point elsewhere.
        return Refuse(run_reason::SuffixRefused(m_message.substr(2, 3)));
    }
    // Set only after the suffix passes. A refused algorithm request leaves m_algorithmSeen false,
    // so a later parameter request still ends the run, and m_suffix keeps its old value for the
    // image name.
    m_algorithmSeen = true;
    m_suffix = suffix;
    // The setting is read again at each algorithm request.
    const std::string setting = m_app.Settings().ReadAlgorithmFileAgain(m_app.GetAlgorithmFile());
    if (setting.empty()) {
        // An empty value is kept as it is written, so the file name is the suffix alone.
        m_report.ShowProblem(run_reason::EmptySetting("Algorithm", m_app.Settings().FilePath()));
    }
    const std::string name = WithSuffix(setting, m_suffix);
    m_window.OnFlashFile(name);
    m_window.OnFlashStatus(std::string(flash_text::kSendingFile));
    m_sendingFile = name;
    m_report.SetSendingFile(name);
    const std::string unusable = UnusableInputFile(name, false);
    // A directory, a device or an empty file is refused before any send and reported as a failed
    // open, with its own reason in m_refusal.
    if (!unusable.empty()) {
        m_refusal = unusable;
        return HandleTransferResult(LINK_FILE_OPEN_ERROR);
    }
    std::error_code sizeError;
    const uintmax_t size = std::filesystem::file_size(PathFromText(name), sizeError);
    const auto send = [&] {
        const int32_t result = m_link->SendXmodemFile(name);
        // Asked only once the open has failed: the person learns which file and why.
        if (result == LINK_FILE_OPEN_ERROR) {
            m_refusal =
                run_reason::CannotOpen("algorithm file", ResolvedPath(name), WhyCannotOpen(name));
        }
        return result;
    };
    // If the size cannot be read, the progress counts the file as 0 bytes, but the send is still
    // attempted. The lambda captures by reference and runs inside Transfer, before these locals go
    // away.
    return Transfer(RunPhase::SendingAlgorithm, sizeError ? 0 : size, 0, {}, send, name);
}

CFlashRun::Flow CFlashRun::HandleDeviceText(RequestKind kind) {
    CReceiveWindow& received = m_reader->Received();
    if (kind == RequestKind::DeviceError) {
        // Unattended, a device error ends the run. Interactive, it is boxed and the run goes on.
        if (!m_app.IsInteractive()) return End(RunEnding::DeviceErrorNonInteractive);
        m_report.ShowBox(received.DeviceText(), m_caption, MessageKind::Error);
        return ContinueAfterRequest();
    }
    const std::string text = received.DeviceText();
    uint64_t count = 0;
    if (m_app.IsInteractive()) {
        // A message sent again in a row is counted in the status line, not boxed again: a
        // device that repeats it would leave the person a box to close for each one.
        const bool repeat = m_repeats.Heard(text, &count);
        if (count > 0) m_window.OnFlashStatus(run_reason::MessageRepeated(count));
        if (!repeat) {
            m_window.OnFlashCommand(m_message);
            m_report.ShowBox(text, m_caption, MessageKind::Information);
        }
        return ContinueAfterRequest();
    }
    // Unattended, a message needs no transfer, so the wait for a transfer request goes on:
    // a device that only repeats its message ends the run as a talking device does.
    m_reader->MessageWithoutTransfer();
    received.Clear();
    const bool repeat = m_repeats.Heard(text, &count);
    if (count > 0) m_window.OnFlashStatus(run_reason::MessageRepeated(count));
    // A repeat updates only the count in the status line; a new message also shows its tag and
    // resets the status line.
    if (repeat) return Flow::Continue;
    m_window.OnFlashCommand(m_message);
    m_window.OnFlashClear();
    m_window.OnFlashStatus(std::string(flash_text::kWaitingForRequest));
    return Flow::Continue;
}

CFlashRun::Flow CFlashRun::HandleSuccess() {
    // The tally is marked complete and the final progress is shown before End records the success.
    m_report.Tally().Complete();
    m_report.ShowProgress();
    if (m_app.IsInteractive()) {
        m_report.ShowBox(std::string(flash_text::kFlashComplete), m_caption,
                         MessageKind::Information);
    }
    return End(RunEnding::Success);
}

CFlashRun::Flow CFlashRun::HandleTransferResult(int32_t code) {
    // Taken with exchange, so the refusal is cleared for the next request whatever this result is.
    const std::string refusal = std::exchange(m_refusal, {});
    if (code == LINK_OK) return ContinueAfterRequest();
    std::string why = refusal;
    // For example, an unsupported tag with no refusal gets UnsupportedRequest as its reason, is
    // logged as RequestRefused, is shown as an outcome line when interactive, and ends the run
    // with RequestFailedNonInteractive when unattended.
    if (why.empty() && code == LINK_UNSUPPORTED_COMMAND) {
        why = run_reason::UnsupportedRequest(m_message);
    }
    if (code == LINK_UNSUPPORTED_COMMAND) {
        m_app.Events().RequestRefused(PrintableLine(m_message), why);
    } else if (why.empty()) {
        const std::error_code error = m_link->LastOsError();
        why = run_reason::TransferFailed(code, m_report.Place(), error ? error.message() : "");
    }
    if (m_app.IsInteractive()) {
        // A refusal has always reached the person as a problem; the run goes on.
        if (!refusal.empty()) {
            m_report.ShowProblem(refusal);
        } else {
            m_window.OnFlashOutcome(why);
        }
        if (m_app.ShowErrors()) {
            m_report.ShowBox(WorkerStatusText(code), m_caption, MessageKind::Error);
        }
        return ContinueAfterRequest();
    }
    ReportError(EXIT_RUN, code);
    return End(RunEnding::RequestFailedNonInteractive, code, why);
}

CFlashRun::Flow CFlashRun::Refuse(const std::string& refusal) {
    m_refusal = refusal;
    return HandleTransferResult(LINK_UNSUPPORTED_COMMAND);
}

CFlashRun::Flow CFlashRun::Transfer(RunPhase phase, uint64_t bytes, uint32_t blockIndex,
                                    std::span<const uint8_t> data,
                                    const std::function<int32_t()>& send, const std::string& file) {
    m_report.TransferStarting(phase, bytes, blockIndex, data, file);
    const int32_t result = send();
    // A stopped transfer reports success; the run then ends where it stood, in the transfer.
    const bool stopped = m_context.CancelRequested();
    m_report.TransferEnded(m_link->LastSend(), bytes, result == LINK_OK && !stopped);
    // The place stays that of the transfer until its result has been told.
    const Flow flow = HandleTransferResult(result);
    // After a stop the tally is left as it was, so the stopped transfer counts neither as done nor
    // as failed.
    if (stopped) return flow;
    m_report.Tally().EndTransfer(result == LINK_OK);
    if (flow == Flow::Continue) m_report.ShowProgress();
    return flow;
}

CFlashRun::Flow CFlashRun::ContinueAfterRequest() {
    // Tells the reader that the request was answered, then clears the window and shows that the
    // run is waiting.
    m_reader->RequestAnswered();
    m_window.OnFlashClear();
    m_window.OnFlashStatus(std::string(flash_text::kWaitingForRequest));
    return Flow::Continue;
}

CFlashRun::Flow CFlashRun::End(RunEnding ending, int32_t code, const std::string& why) {
    // Flushed so the device's last lines come before the ending.
    if (m_reader != nullptr) m_reader->DeviceLines().Flush();
    const EndingRecord record = DescribeEnding(ending, code);
    // The status and the exit code change only when the ending's record carries them.
    if (record.status) m_outcome.status = record.status;
    if (record.exitCode) m_app.SetExitCode(record.exitCode->stage, record.exitCode->code);
    std::string reason;
    if (ending != RunEnding::Success) {
        reason = why;
        // A reason passed in wins. Otherwise it is built from the facts; before the reader exists,
        // as on a handshake failure, its facts default to NoByte, zero and empty.
        if (reason.empty()) {
            const EndingFacts facts{
                m_report.Place(),
                m_reader != nullptr ? m_reader->SilenceKind() : Silence::NoByte,
                m_reader != nullptr ? m_reader->BytesSinceRequest() : 0,
                m_reader != nullptr ? m_reader->MessagesSinceTransfer() : 0,
                m_context.portName,
                m_app.Settings().BaudRate(),
                m_sendingFile,
                m_reader != nullptr ? m_reader->Received().DeviceText() : std::string()};
            reason = WhyItEnded(ending, facts);
        }
    }
    // Only a layout refusal, or an open failure that came with its own reason, becomes a problem
    // the person confirms. An ImageOpenFailed with no reason passed in shows the outcome line
    // built by WhyItEnded.
    if (!why.empty() && m_app.IsInteractive() &&
        (ending == RunEnding::ImageLayoutRefused || ending == RunEnding::ImageOpenFailed)) {
        // An interactive window has always shown these as a problem the person confirms.
        m_report.ShowProblem(why);
    } else if (ending != RunEnding::Success) {
        m_window.OnFlashOutcome(reason);
    }
    for (const ErrorReport& error : record.errors) ReportError(error.stage, error.code);
    std::optional<int32_t> exitCode;
    // The app was given the stage and code separately; the report gets them combined by
    // ComposeExitCode.
    if (record.exitCode) exitCode = ComposeExitCode(record.exitCode->stage, record.exitCode->code);
    m_report.Ended(ending, exitCode, reason);
    m_window.OnFlashEnded();
    m_outcome.result = record.result;
    return Flow::Ended;
}

void CFlashRun::ReportError(int32_t stage, int32_t code) {
    // The link's own record of the system's last error: the window's thread has an error
    // number of its own, and this one names what failed on the line.
    const int systemError = m_link != nullptr ? m_link->LastOsError().value() : 0;
    m_window.OnFlashError(stage, code, systemError);
}
