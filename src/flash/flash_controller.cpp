/*
 * Opens one port's serial link and runs flash runs on a worker thread. A constructor builds the
 * link with the address of m_cancelRequested. AdoptLink keeps the link only if it opened;
 * otherwise it keeps the failure and reports it on the event stream. Start launches RunWorker,
 * which builds a RunContext and runs CFlashRun through RunOnThisThread, then clears m_running and
 * calls the run-end hook. RequestCancel and Stop only set the shared flag, and the run notices it.
 */
#include "flash/flash_controller.h"

#include <system_error>

#include "flash/flash_run.h"
#include "platform/baud_rate_refusal.h"
#include "platform/port_holder_pid.h"
#include "platform/port_usb_identity.h"
#include "platform/program_settings.h"
#include "platform/serial_device.h"
#include "platform/system_error_name.h"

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
    void OnFlashOutcome(const std::string&) override {}
    void OnFlashRunProgress(const RunProgress&) override {}
};

}  // namespace

CFlashController::CFlashController(const std::string& portName, IFlashApp& app,
                                   IProgressWindow* progressTarget)
    : m_portName(portName), m_app(app), m_clock(SystemClock()) {
    const CProgramSettings& settings = m_app.Settings();
    // The settings turn the port name into a device path; the events report that path rather than
    // the name.
    const std::string path = settings.PortDevicePath(m_portName);
    TellPortChosen(path);
    AdoptLink(std::make_unique<CSerialLink>(CreateSerialDevice(), path, settings.BaudRate(),
                                            &m_cancelRequested, progressTarget, m_clock));
}

CFlashController::CFlashController(const std::string& portName, IFlashApp& app,
                                   const LinkFactory& makeLink, const IClock& clock)
    : m_portName(portName), m_app(app), m_clock(clock) {
    // No path is looked up here, so the name itself is reported.
    TellPortChosen(m_portName);
    AdoptLink(makeLink(&m_cancelRequested));
}

void CFlashController::TellPortChosen(const std::string& path) {
    IRunEvents& events = m_app.Events();
    // Looking the adapter up reads the system's device tables: only for someone watching.
    if (events.Enabled()) events.PortChosen(path, PortUsbIdentity(path));
}

CFlashController::~CFlashController() {
    // Last resort: the owner normally waits for the run itself while serving notifications.
    if (m_thread.joinable()) {
        RequestCancel();
        m_thread.join();
    }
    // The link is released here, once any worker thread has been joined.
    m_link.reset();
}

void CFlashController::AdoptLink(std::unique_ptr<CSerialLink> link) {
    if (!link) return;
    // A failed link is dropped, so IsOpen stays false while LastOpenFailure explains why.
    if (link->GetStatus() != 0 || !link->IsOpen()) {
        // The link goes at once; its explanation stays for the person.
        m_openFailure = link->LastOpenFailure();
        const CProgramSettings& settings = m_app.Settings();
        // The refusal is recognised by its exact text for the configured rate; the reason then
        // gains the settings reading and a suggested rate.
        if (m_openFailure.reason == BaudRateRefusal(settings.BaudRate())) {
            // The rate is the settings file's: say which line gave it and how it was read.
            m_openFailure.reason += " (" + settings.BaudRateReading() +
                                    "); write a rate the port takes, such as BaudRate=" +
                                    std::to_string(CProgramSettings::kDefaultBaudRate);
        }
        TellPortFailed();
        return;
    }
    m_link = std::move(link);
    m_app.Events().PortOpened();
}

void CFlashController::TellPortFailed() {
    IRunEvents& events = m_app.Events();
    if (!events.Enabled()) return;
    const std::error_code& error = m_openFailure.error;
    // Only a busy port has its holder's process looked up; otherwise 0 goes as the pid.
    const bool busy = error == std::errc::device_or_resource_busy;
    events.PortFailed(SystemErrorName(error),
                      m_openFailure.reason.empty() ? error.message() : m_openFailure.reason,
                      busy ? PortHolderPid(m_openFailure.path) : 0);
}

int32_t CFlashController::ClearCancel() {
    m_cancelRequested = 0;
    return 0;
}

bool CFlashController::IsOpen() const { return m_link != nullptr; }

int32_t CFlashController::RequestCancel() {
    m_cancelRequested = 1;
    return 1;
}

IFlashWindow* CFlashController::SetNotifyWindow(IFlashWindow* window) {
    return m_notifyWnd.exchange(window);
}

bool CFlashController::Start() {
    if (m_running) return false;
    // A finished run's thread is joined before a new one is assigned, since assigning to a
    // joinable std::thread ends the program.
    if (m_thread.joinable()) m_thread.join();
    // Otherwise a cancel left over from an earlier Stop would end the new run at once.
    ClearCancel();
    // Set before the thread starts, so IsRunning is true as soon as Start returns; it is cleared
    // again if creating the thread throws.
    m_running = true;
    try {
        m_thread = std::thread(&CFlashController::RunWorker, this);
    } catch (const std::system_error&) {
        m_running = false;
        return false;
    }
    return true;
}

int CFlashController::RunOnThisThread() {
    CNoWindow noWindow;
    // The window is read once per run; without one, the local CNoWindow, alive until the run
    // returns, takes the notifications.
    IFlashWindow* window = m_notifyWnd.load();
    const RunContext context{.link = m_link.get(),
                             .app = m_app,
                             .clock = m_clock,
                             .cancelFlag = m_cancelRequested,
                             .window = window != nullptr ? *window : noWindow,
                             .portName = m_portName,
                             .buffers = m_buffers};
    const RunOutcome outcome = CFlashRun(context).Run();
    // Only an outcome that carries a status changes the status that CLinkStatus keeps.
    if (outcome.status) SetStatus(*outcome.status);
    return outcome.result;
}

void CFlashController::RunWorker() {
    RunOnThisThread();
    // m_running drops before the hook runs, so the hook already sees IsRunning as false.
    m_running = false;
    if (m_runEndHook) m_runEndHook();
}

bool CFlashController::Stop() {
    // Returns at once; the run ends only when it notices the flag.
    RequestCancel();
    return true;
}
