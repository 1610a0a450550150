#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "flash/flash_app.h"
#include "flash/flash_controller_interface.h"
#include "flash/run_context.h"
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
    // One run, from the handshake to its ending, on the calling thread: the worker's
    // procedure, which tests and the fuzzer call directly. Returns 0 or -1 as the ending says,
    // and keeps the status the ending records.
    int RunOnThisThread();
    // What the runs so far have left for the next one.
    const RunBuffers& Buffers() const { return m_buffers; }

  private:
    void AdoptLink(std::unique_ptr<CSerialLink> link);
    // The event stream's side of the port: which one, and why it did not open.
    void TellPortChosen(const std::string& path);
    void TellPortFailed();
    void RunWorker();

    std::atomic<int32_t> m_cancelRequested{0};
    std::atomic<IFlashWindow*> m_notifyWnd{nullptr};
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::function<void()> m_runEndHook;
    RunBuffers m_buffers;
    std::unique_ptr<CSerialLink> m_link;
    std::string m_portName;
    IFlashApp& m_app;
    const IClock& m_clock;
    OpenFailure m_openFailure;
};
