#include "flash/flash_run.h"

#include "flash/download_handshake.h"
#include "flash/exit_stage.h"
#include "flash/flash_controller.h"
#include "flash/flash_texts.h"
#include "flash/flash_thread.h"
#include "flash/flash_timing.h"
#include "flash/input_file.h"
#include "flash/request_tag.h"

namespace {

// Stands in for the dialog when no window was set: every notification goes nowhere.
class CNoWindow : public IFlashWindow {
  public:
    void OnFlashProgress(int) override {}
    void OnFlashCommand(const std::string&) override {}
    void OnFlashFile(const std::string&) override {}
    void OnFlashStatus(const std::string&) override {}
    void OnFlashStarted() override {}
    void OnFlashEnded() override {}
    void OnFlashClear() override {}
    void OnFlashError(int32_t, int32_t, int) override {}
    void ShowMessageBox(const std::string&, const std::string&, MessageKind) override {}
    std::string GetCaption() override { return {}; }
    void ReportProblem(const std::string&) override {}
};

}  // namespace

int FlashThreadProc(CFlashController& controller) {
    CNoWindow noWindow;
    IFlashWindow* window = controller.NotifyWindow();
    return CFlashRun(controller, window != nullptr ? *window : noWindow).Run();
}

CFlashRun::CFlashRun(CFlashController& controller, IFlashWindow& window)
    : m_controller(controller),
      m_app(controller.App()),
      m_window(window),
      m_link(controller.Link()) {}

bool CFlashRun::Interactive() const { return m_app.IsInteractive(); }

int CFlashRun::Run() {
    m_caption = m_window.GetCaption();
    if (m_link == nullptr) {
        End(RunEnding::NoLink);
        return m_result;
    }
    m_window.OnFlashStarted();
    if (EnterDownloadMode(m_controller) == 0) {
        End(RunEnding::HandshakeFailed);
        return m_result;
    }
    m_received.Clear();
    m_lastRequestMs = m_controller.Clock().NowMilliseconds();
    while (ReadUntilTag() == Flow::Continue && HandleTag() == Flow::Continue) {
    }
    return m_result;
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
        if (m_controller.CancelRequested()) return End(RunEnding::Cancelled);
        // The pause ends as soon as the port is readable; a byte then read was not silence.
        const bool woken = m_link->WaitReadable(flash_timing::kPollPauseMs);
        result = m_link->ReadByte(newest);
        if (result != LINK_NO_DATA) break;
        if (++pauses > flash_timing::kSilencePauseLimit) {
            if (!Interactive()) return End(RunEnding::DeviceSilent);
            pauses = 0;
        }
        if (WaitedTooLongForARequest()) return End(RunEnding::DeviceSilent);
        // Woken without a byte (a hang-up, say): still pause, so the loop cannot spin.
        if (woken) m_controller.Clock().SleepMilliseconds(flash_timing::kPollPauseMs);
    }
    if (result != LINK_OK) return ReadFailed();
    m_readFailures = 0;
    if (m_controller.CancelRequested()) return End(RunEnding::Cancelled);
    ++m_bytesSinceRequest;
    if (WaitedTooLongForARequest()) return End(RunEnding::DeviceSilent);
    return Flow::Continue;
}

bool CFlashRun::WaitedTooLongForARequest() const {
    if (Interactive()) return false;
    return m_bytesSinceRequest > flash_timing::kTalkWithoutRequestLimitBytes ||
           m_controller.Clock().NowMilliseconds() - m_lastRequestMs >
               flash_timing::kRequestWaitLimitMs;
}

// A failed read leaves a zero in the byte's place; a port whose reads keep failing
// (an adapter pulled out) ends the run instead of being read for ever.
CFlashRun::Flow CFlashRun::ReadFailed() {
    if (m_controller.CancelRequested()) return End(RunEnding::Cancelled);
    if (++m_readFailures >= flash_timing::kReadFailureLimit) {
        return End(RunEnding::PortReadFailing);
    }
    m_controller.Clock().SleepMilliseconds(flash_timing::kReadFailurePauseMs);
    return Flow::Continue;
}

CFlashRun::Flow CFlashRun::HandleTag() {
    m_message = m_received.TagText();
    m_window.OnFlashCommand(m_message);
    switch (ClassifyTag(m_received.Tag())) {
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
    m_window.ShowMessageBox(std::string(flash_text::kParametersBeforeAlgorithm),
                            m_app.Settings().AppName(), MessageKind::Warning);
    return End(RunEnding::ParametersFirstInteractive);
}

CFlashRun::Flow CFlashRun::HandleAlgorithmRequest() {
    const std::string suffix = AlgorithmSuffix(m_received.Tag());
    if (!IsPlainSuffix(suffix)) {
        // The suffix lands in a file name: it may rename the file, never point elsewhere.
        m_window.ReportProblem("The device asked for an algorithm file with the suffix \"" +
                               m_message.substr(2, 3) +
                               "\", which is not a plain name; the request was refused.");
        return HandleTransferResult(LINK_UNSUPPORTED_COMMAND);
    }
    m_algorithmSeen = true;
    m_controller.SetSuffix(suffix);
    std::string name = m_app.Settings().ReadAlgorithmFileAgain(m_app.GetAlgorithmFile());
    if (name.empty()) ReportEmptySetting("Algorithm");
    m_controller.MakeFileName(name);
    m_window.OnFlashFile(name);
    m_window.OnFlashStatus(std::string(flash_text::kSendingFile));
    const std::string unusable = UnusableInputFile(name, false);
    if (!unusable.empty()) {
        m_window.ReportProblem(unusable);
        return HandleTransferResult(LINK_FILE_OPEN_ERROR);
    }
    return HandleTransferResult(m_link->SendXmodemFile(name));
}

CFlashRun::Flow CFlashRun::HandleDeviceError() {
    if (!Interactive()) return End(RunEnding::DeviceErrorNonInteractive);
    m_window.ShowMessageBox(m_received.DeviceText(), m_caption, MessageKind::Error);
    return ContinueAfterRequest();
}

CFlashRun::Flow CFlashRun::HandleDeviceMessage() {
    if (Interactive()) {
        m_window.ShowMessageBox(m_received.DeviceText(), m_caption, MessageKind::Information);
    }
    return ContinueAfterRequest();
}

CFlashRun::Flow CFlashRun::HandleSuccess() {
    if (Interactive()) {
        m_window.ShowMessageBox(std::string(flash_text::kFlashComplete), m_caption,
                                MessageKind::Information);
    }
    return End(RunEnding::Success);
}

CFlashRun::Flow CFlashRun::HandleTransferResult(int32_t code) {
    if (code == LINK_OK) return ContinueAfterRequest();
    if (Interactive()) {
        if (m_app.ShowErrors()) {
            m_window.ShowMessageBox(WorkerStatusText(code), m_caption, MessageKind::Error);
        }
        return ContinueAfterRequest();
    }
    ReportError(EXIT_RUN, code);
    return End(RunEnding::RequestFailedNonInteractive, code);
}

CFlashRun::Flow CFlashRun::ContinueAfterRequest() {
    // Counted from the end of the answer: a long transfer is no wait for a request.
    m_bytesSinceRequest = 0;
    m_lastRequestMs = m_controller.Clock().NowMilliseconds();
    m_window.OnFlashClear();
    m_window.OnFlashStatus(std::string(flash_text::kWaitingForRequest));
    m_received.Clear();
    return Flow::Continue;
}

CFlashRun::Flow CFlashRun::End(RunEnding ending, int32_t code) {
    const EndingRecord record = DescribeEnding(ending, code);
    if (record.status) m_controller.SetStatus(*record.status);
    if (record.exitCode) m_app.SetExitCode(record.exitCode->stage, record.exitCode->code);
    for (const ErrorReport& error : record.errors) ReportError(error.stage, error.code);
    m_window.OnFlashEnded();
    m_result = record.result;
    return Flow::Ended;
}

void CFlashRun::ReportEmptySetting(const std::string& key) {
    // An empty value is kept as it is written, so the file name is the suffix alone.
    m_window.ReportProblem("The setting " + key + " in " + m_app.Settings().FilePath() +
                           " is empty; the file name is only the suffix.");
}

void CFlashRun::ReportError(int32_t stage, int32_t code) {
    // The link's own record of the system's last error: the window's thread has an error
    // number of its own, and this one names what failed on the line.
    const int systemError = m_link != nullptr ? m_link->LastOsError().value() : 0;
    m_window.OnFlashError(stage, code, systemError);
}
