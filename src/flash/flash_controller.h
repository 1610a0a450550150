#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "flash/flash_app.h"
#include "flash/flash_controller_interface.h"
#include "flash/parameter_block.h"
#include "link/link_status.h"
#include "link/serial_link.h"
#include "platform/clock.h"

// Owns the serial link of one port and runs each flash run on its own worker thread.
// Must not be destroyed while a run goes on: the owner stops it and waits (IsRunning)
// while it keeps serving the worker's notifications.
class CFlashController : public CLinkStatus, public IFlashController {
  public:
    // Builds the link once the controller's cancel flag exists (the link keeps its address).
    using LinkFactory =
        std::function<std::unique_ptr<CSerialLink>(const std::atomic<int32_t>* cancelFlag)>;

    // Opens the device portName stands for at the settings' baud rate; progressTarget
    // receives transfer progress.
    CFlashController(const std::string& portName, IFlashApp& app, IProgressWindow* progressTarget);
    // On a link built elsewhere (tests, other systems) and a given clock.
    CFlashController(const std::string& portName, IFlashApp& app, const LinkFactory& makeLink,
                     const IClock& clock);
    ~CFlashController() override;
    CFlashController(const CFlashController&) = delete;
    CFlashController& operator=(const CFlashController&) = delete;

    virtual int32_t ClearCancel();
    bool IsOpen() const override;
    const OpenFailure& LastOpenFailure() const override { return m_openFailure; }
    virtual int32_t RequestCancel();
    IFlashWindow* SetNotifyWindow(IFlashWindow* window) override;
    bool Start() override;
    bool Stop() override;
    bool IsRunning() const override { return m_running.load(); }
    void SetRunEndHook(std::function<void()> hook) override { m_runEndHook = std::move(hook); }
    // Applies the algorithm suffix: flash.bin -> flash509.bin with the suffix "509".
    virtual void MakeFileName(std::string& name) const;

    // The worker's view of the run (FlashThreadProc and the handlers it calls).
    CSerialLink* Link() const { return m_link.get(); }
    IFlashApp& App() const { return m_app; }
    const std::string& PortName() const { return m_portName; }
    const IClock& Clock() const { return m_clock; }
    IFlashWindow* NotifyWindow() const { return m_notifyWnd.load(); }
    bool CancelRequested() const { return m_cancelRequested.load() != 0; }
    void SetSuffix(const std::string& suffix) { m_suffix = suffix; }
    std::unique_ptr<ParameterBlock>& ParameterBlockSlot() { return m_parameterBlock; }
    std::unique_ptr<std::vector<uint8_t>>& ImageSlot() { return m_image; }

  private:
    void AdoptLink(std::unique_ptr<CSerialLink> link);
    void RunWorker();

    std::atomic<int32_t> m_cancelRequested{0};
    std::atomic<IFlashWindow*> m_notifyWnd{nullptr};
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::function<void()> m_runEndHook;
    std::unique_ptr<ParameterBlock> m_parameterBlock;
    std::unique_ptr<std::vector<uint8_t>> m_image;
    std::unique_ptr<CSerialLink> m_link;
    std::string m_suffix;
    std::string m_portName;
    IFlashApp& m_app;
    const IClock& m_clock;
    OpenFailure m_openFailure;
};
