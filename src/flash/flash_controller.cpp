#include "flash/flash_controller.h"

#include <system_error>

#include "flash/flash_thread.h"
#include "platform/serial_device.h"

CFlashController::CFlashController(const std::string& portName, IFlashApp& app,
                                   IProgressWindow* progressTarget)
    : m_portName(portName), m_app(app), m_clock(SystemClock()) {
    const CProgramSettings& settings = m_app.Settings();
    AdoptLink(std::make_unique<CSerialLink>(
        CreateSerialDevice(), settings.PortDevicePath(m_portName), settings.BaudRate(),
        &m_cancelRequested, progressTarget, m_clock));
}

CFlashController::CFlashController(const std::string& portName, IFlashApp& app,
                                   const LinkFactory& makeLink, const IClock& clock)
    : m_portName(portName), m_app(app), m_clock(clock) {
    AdoptLink(makeLink(&m_cancelRequested));
}

CFlashController::~CFlashController() {
    // Last resort: the owner normally waits for the run itself while serving notifications.
    if (m_thread.joinable()) {
        RequestCancel();
        m_thread.join();
    }
    m_link.reset();
    m_parameterBlock.reset();
    m_image.reset();
}

void CFlashController::AdoptLink(std::unique_ptr<CSerialLink> link) {
    if (!link) return;
    if (link->GetStatus() != 0 || !link->IsOpen()) {
        // The link goes at once; its explanation stays for the person.
        m_openFailure = link->LastOpenFailure();
        return;
    }
    m_link = std::move(link);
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
    if (m_thread.joinable()) m_thread.join();
    ClearCancel();
    m_running = true;
    try {
        m_thread = std::thread(&CFlashController::RunWorker, this);
    } catch (const std::system_error&) {
        m_running = false;
        return false;
    }
    return true;
}

void CFlashController::RunWorker() {
    FlashThreadProc(*this);
    m_running = false;
    if (m_runEndHook) m_runEndHook();
}

bool CFlashController::Stop() {
    RequestCancel();
    return true;
}

void CFlashController::MakeFileName(std::string& name) const {
    if (name.empty()) {
        name = m_suffix;
        return;
    }
    const size_t dot = name.find('.');
    if (dot == std::string::npos) {
        name += m_suffix;
        return;
    }
    name.insert(dot, m_suffix);
}
