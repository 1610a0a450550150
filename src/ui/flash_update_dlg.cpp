/*
 * Drives the main flash dialog from its first show to its shutdown. OnInitDialog builds the
 * controller through the factory, which opens the port, and starts the first run only when the
 * port opened; otherwise the dialog ends, or in an interactive start it stays up for another
 * Start. The worker's notifications reach this class through m_workerWindow on the UI thread and
 * update the texts, the progress and the button. m_runState goes from idle to start requested,
 * running, stop requested and back to idle on OnFlashEnded. Each new start and the shutdown first
 * serve the queue until the previous worker has returned.
 */
#include "ui/flash_update_dlg.h"

#include <new>
#include <system_error>
#include <vector>

#include "flash/exit_stage.h"
#include "flash/flash_controller.h"
#include "flash/prewake_checks.h"
#include "link/link_status.h"
#include "ui/version_string.h"

namespace {

constexpr const char* kIdle = "Idle";
constexpr const char* kWaitingForRequest = "Waiting for request.";
constexpr const char* kStopButton = "Stop";
constexpr const char* kReprogramButton = "Reprogram";
constexpr const char* kOpenFailedBox = "Error reported from serial port open";
constexpr const char* kOpenFailedLog = "Error reported from serial port during open.";
// EndDialog results: -1 when the dialog ends before any run, 0 on Cancel or after a run in
// auto-search or non-interactive mode, 1 on OK.
constexpr int kEndWithoutRun = -1;
constexpr int kEndClosed = 0;
constexpr int kEndOk = 1;

// A reason text wins over the error code's message, and the path is added only when set and unlike
// the port name. For example, port "COM3" with path "/dev/ttyUSB0" and no reason or error gives
// "Cannot open the port COM3 (/dev/ttyUSB0).".
std::string OpenFailureText(const std::string& portName, const OpenFailure& failure) {
    std::string text = "Cannot open the port " + portName;
    if (!failure.path.empty() && failure.path != portName) text += " (" + failure.path + ")";
    if (!failure.reason.empty()) return text + ": " + failure.reason + ".";
    // An error_code is true only for a nonzero value, so a zero code falls through to the bare
    // sentence.
    if (failure.error) return text + ": " + failure.error.message() + ".";
    return text + ".";
}

}  // namespace

CFlashUpdateDlg::ControllerFactory CFlashUpdateDlg::RealController() {
    return [](const std::string& portName, IFlashApp& app, IProgressWindow* progress) {
        return std::make_unique<CFlashController>(portName, app, progress);
    };
}

// The status starts as "Idle"; m_workerWindow is the window passed to the controller both as its
// progress window and as its notify window.
CFlashUpdateDlg::CFlashUpdateDlg(std::string portName, IFlashApp& app, IFlashUpdateView& view,
                                 CUiCallQueue& queue, ControllerFactory makeController)
    : m_statusText(kIdle),
      m_portName(std::move(portName)),
      m_app(app),
      m_view(view),
      m_queue(queue),
      m_makeController(std::move(makeController)),
      m_workerWindow(*this, queue) {}

// After an explicit ShutDown the controller is null, so this call returns at once.
CFlashUpdateDlg::~CFlashUpdateDlg() { ShutDown(); }

void CFlashUpdateDlg::Refresh() {
    m_view.ShowTexts(m_statusText, m_commandText, m_fileText, m_versionText);
}

// The base caption is set first because StartFirstRun reads it back and appends "-" and the port,
// so port "COM3" ends as the caption followed by "-COM3".
bool CFlashUpdateDlg::OnInitDialog() {
    m_view.SetCaption(kDialogCaption);
    Refresh();
    if (OpenPort()) StartFirstRun();
    return true;
}

bool CFlashUpdateDlg::OpenPort() {
    try {
        m_controller = m_makeController(m_portName, m_app, &m_workerWindow);
    } catch (const std::bad_alloc&) {
        m_controller.reset();
    }
    if (!m_controller) {
        // Detail 0 marks a missing controller, as against LINK_NOT_OPEN for a port that would not
        // open.
        EndWithoutRun(0);
        return false;
    }
    // The controller is kept so that LastOpenFailure can be read and OnStartStop can see the
    // closed port and retry.
    if (!m_controller->IsOpen()) {
        ReportOpenFailure();
        return false;
    }
    return true;
}

void CFlashUpdateDlg::StartFirstRun() {
    // The notify window and the run-end hook are set before the first Start, so the run's first
    // notifications and its return reach this dialog.
    m_controller->SetNotifyWindow(&m_workerWindow);
    m_controller->SetRunEndHook([this] { m_queue.Wake(); });
    if (!m_app.IsInteractive()) m_view.DisableButton();
    RequestStart();
    // The worker reads the caption through the queue, so it sees this composed one.
    m_view.SetCaption(m_view.GetCaption() + "-" + m_portName);
    m_versionText = GetFileVersionString();
    Refresh();
}

void CFlashUpdateDlg::ReportOpenFailure() {
    const std::string reason = OpenFailureText(m_portName, m_controller->LastOpenFailure());
    // Both branches report the reason through SetPortProblem below. An interactive start then
    // stays open, while a non-interactive one ends with result -1.
    if (m_app.IsInteractive()) {
        // One box: the fixed text first, the reason below it.
        m_view.ShowMessageBox(std::string(kOpenFailedBox) + "\n\n" + reason,
                              m_app.Settings().AppName(), MessageKind::Error);
    } else {
        m_app.Log().WriteLine(kOpenFailedLog);
    }
    m_view.SetPortProblem(reason);
    if (m_app.IsInteractive()) {
        // The person may plug the adapter in or fix its access, then press Start again.
        m_app.SetExitCode(EXIT_PORT, LINK_NOT_OPEN);
        return;
    }
    EndWithoutRun(LINK_NOT_OPEN);
}

// Sets EXIT_PORT with the given detail and ends the modal loop at once, with no run started.
void CFlashUpdateDlg::EndWithoutRun(int32_t detail) {
    m_app.SetExitCode(EXIT_PORT, detail);
    m_view.EndDialog(kEndWithoutRun);
}

void CFlashUpdateDlg::RequestStart() {
    // Said before the device is woken, so that a person can mend the set-up in time.
    const std::vector<std::string> warnings = PrewakeWarnings(m_app);
    if (!warnings.empty()) m_view.ReportProblems(warnings);
    // The last run's end is shown before its worker has returned: a click in between would
    // find the controller still busy and be lost.
    WaitForTheWorker();
    // When Start succeeds, the state stays RUN_START_REQUESTED until OnFlashStarted sets
    // RUN_RUNNING.
    if (!m_controller->Start()) return;  // no worker: the window stays ready for another try
    m_view.SetButtonText(kStopButton);
    m_runState = RUN_START_REQUESTED;
}

// Only two states act on a click: RUN_IDLE retries the open or starts a run, and RUN_RUNNING stops
// it. A click while a start or stop is requested, or with no controller, is ignored.
void CFlashUpdateDlg::OnStartStop() {
    if (!m_controller) return;
    if (m_runState == RUN_IDLE && !m_controller->IsOpen()) {
        m_controller.reset();  // closes nothing: the port never opened
        m_view.SetPortProblem("");
        if (OpenPort()) StartFirstRun();
    } else if (m_runState == RUN_IDLE) {
        RequestStart();
    } else if (m_runState == RUN_RUNNING) {
        m_runState = RUN_STOP_REQUESTED;
        m_controller->Stop();
        m_view.SetButtonText(kReprogramButton);
    }
}

// A non-interactive run ignores Cancel. The run is only told to stop here; ShutDown waits for its
// worker after the modal loop.
void CFlashUpdateDlg::OnCancel() {
    if (!m_app.IsInteractive()) return;
    if (m_controller) m_controller->Stop();
    m_view.EndDialog(kEndClosed);
}

// A run still going is not stopped here; ShutDown does that once the loop has ended.
void CFlashUpdateDlg::OnOK() { m_view.EndDialog(kEndOk); }

void CFlashUpdateDlg::OnAbout() { m_view.ShowAbout(); }

void CFlashUpdateDlg::ShutDown() {
    if (!m_controller) return;
    // The flag is set before the wait, so notifications served during it are dropped instead of
    // drawn on the ended window. Resetting the controller makes later calls return at once.
    m_closed = true;
    if (m_controller->IsRunning()) m_controller->Stop();
    WaitForTheWorker();
    m_controller.reset();
}

void CFlashUpdateDlg::WaitForTheWorker() {
    // The controller's run-end hook wakes the queue once the worker has returned.
    if (m_controller->IsRunning()) {
        // m_controller must not be null here; both callers reach this only with a controller.
        m_queue.ServeUntil([this] { return !m_controller->IsRunning(); });
    }
}

void CFlashUpdateDlg::OnFlashProgress(int percent) {
    if (m_closed) return;
    m_view.SetProgress(percent);
}

void CFlashUpdateDlg::OnFlashCommand(const std::string& tag) {
    if (m_closed) return;
    m_commandText = tag;
    Refresh();
}

void CFlashUpdateDlg::OnFlashFile(const std::string& name) {
    if (m_closed) return;
    m_fileText = name;
    Refresh();
}

void CFlashUpdateDlg::OnFlashStatus(const std::string& text) {
    if (m_closed) return;
    m_statusText = text;
    Refresh();
}

// From RUN_RUNNING on, a click on the button stops the run; before it, clicks are ignored.
void CFlashUpdateDlg::OnFlashStarted() {
    if (m_closed) return;
    m_runState = RUN_RUNNING;
    m_statusText = kWaitingForRequest;
    Refresh();
    m_view.SetRunProgress(RunProgress{});  // a new run starts from nothing sent
}

// All texts and the bar return to their idle values, and the button offers Reprogram for the next
// run. Auto-search and non-interactive modes end the dialog after this single run.
void CFlashUpdateDlg::OnFlashEnded() {
    if (m_closed) return;
    m_runState = RUN_IDLE;
    m_statusText = kIdle;
    m_commandText.clear();
    m_fileText.clear();
    m_view.SetProgress(0);
    m_view.ShowHint("");  // a silent device's hint ends with its run
    Refresh();
    m_view.SetButtonText(kReprogramButton);
    if (m_app.AutoSearch() || !m_app.IsInteractive()) m_view.EndDialog(kEndClosed);
}

// Unlike OnFlashEnded, the status is blanked rather than set to "Idle", and the run state is left
// as it is.
void CFlashUpdateDlg::OnFlashClear() {
    if (m_closed) return;
    m_commandText.clear();
    m_fileText.clear();
    m_statusText.clear();
    Refresh();
    m_view.SetProgress(0);
}

// The stage is not used. A box is shown only when errors are to be shown and a person is present.
void CFlashUpdateDlg::OnFlashError(int32_t /*stage*/, int32_t code, int systemError) {
    if (m_closed) return;
    const std::string text = DialogStatusText(code, systemError);
    m_app.Log().Write(m_app.IsInteractive() ? "1" : "0");
    if (m_app.ShowErrors() && m_app.IsInteractive()) {
        m_view.ShowMessageBox(text, m_app.Settings().AppName(), MessageKind::Error);
    }
}

void CFlashUpdateDlg::ShowMessageBox(const std::string& text, const std::string& caption,
                                     MessageKind kind) {
    if (m_closed) return;
    m_view.ShowMessageBox(text, caption, kind);
}

std::string CFlashUpdateDlg::GetCaption() { return m_view.GetCaption(); }

// Problems and outcomes pass through even after m_closed is set, so what the worker reports during
// ShutDown still reaches the view.
void CFlashUpdateDlg::ReportProblem(const std::string& text) { m_view.ReportProblem(text); }

void CFlashUpdateDlg::OnFlashOutcome(const std::string& line) { m_view.ShowOutcome(line); }

void CFlashUpdateDlg::OnFlashHint(const std::string& text) {
    if (m_closed) return;
    m_view.ShowHint(text);
}

void CFlashUpdateDlg::OnFlashRunProgress(const RunProgress& progress) {
    if (m_closed) return;
    m_view.SetRunProgress(progress);
}
