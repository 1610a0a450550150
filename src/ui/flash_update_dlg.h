#pragma once
// The main flash dialog's logic, without a toolkit: it owns the flash controller, turns
// the worker's notifications into texts, progress and button states, and decides when the
// dialog closes. Front ends draw it through IFlashUpdateView and feed it the person's actions.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "flash/flash_app.h"
#include "flash/flash_controller_interface.h"
#include "flash/flash_window.h"
#include "flash/sync_flash_window.h"
#include "flash/ui_call_queue.h"
#include "ui/flash_update_view.h"

enum RunState : int32_t {
    RUN_IDLE = 0,
    RUN_START_REQUESTED = 1,
    RUN_RUNNING = 2,
    RUN_STOP_REQUESTED = 3,
};

class CFlashUpdateDlg : public IFlashWindow {
  public:
    // Builds the controller for a port; progress receives the transfers' progress. May
    // return null when the controller cannot be created.
    using ControllerFactory = std::function<std::unique_ptr<IFlashController>(
        const std::string& portName, IFlashApp& app, IProgressWindow* progress)>;
    static ControllerFactory RealController();

    static constexpr const char* kDialogCaption = "Tarnwick Flash Update Utility";
    // Asked before Cancel ends a run that is going.
    static constexpr const char* kQuitQuestion = "Stop the run and quit?";

    CFlashUpdateDlg(std::string portName, IFlashApp& app, IFlashUpdateView& view,
                    CUiCallQueue& queue, ControllerFactory makeController = RealController());
    ~CFlashUpdateDlg() override;
    CFlashUpdateDlg(const CFlashUpdateDlg&) = delete;
    CFlashUpdateDlg& operator=(const CFlashUpdateDlg&) = delete;

    // Creates the controller and starts the first run; returns true (the focus default).
    bool OnInitDialog();
    void OnStartStop();
    void OnCancel();
    void OnOK();
    void OnAbout();
    // Called once the modal loop has ended: stops a run that still goes on, serves its
    // notifications until its worker has returned, then destroys the controller.
    void ShutDown();

    // A front end asks before it stops a run that is going.
    RunState GetRunState() const { return m_runState; }
    // Started or running: Cancel would stop a flash.
    bool RunGoing() const { return m_runState == RUN_START_REQUESTED || m_runState == RUN_RUNNING; }

    // The worker's notifications, on the UI thread.
    void OnFlashProgress(int percent) override;
    void OnFlashCommand(const std::string& tag) override;
    void OnFlashFile(const std::string& name) override;
    void OnFlashStatus(const std::string& text) override;
    void OnFlashStarted() override;
    void OnFlashEnded() override;
    void OnFlashClear() override;
    void OnFlashError(int32_t stage, int32_t code, int systemError) override;
    void ShowMessageBox(const std::string& text, const std::string& caption,
                        MessageKind kind) override;
    std::string GetCaption() override;
    void ReportProblem(const std::string& text) override;
    void OnFlashOutcome(const std::string& line) override;
    void OnFlashRunProgress(const RunProgress& progress) override;
    void OnFlashHint(const std::string& text) override;

  private:
    void Refresh();
    // Builds the controller, which opens the port; false when no run can start.
    bool OpenPort();
    void StartFirstRun();
    void RequestStart();
    // Serves the worker's calls until a run's worker has returned; at once when there is none.
    void WaitForTheWorker();
    void ReportOpenFailure();
    void EndWithoutRun(int32_t detail);

    std::string m_commandText;
    std::string m_fileText;
    std::string m_statusText;
    std::string m_versionText;
    RunState m_runState = RUN_IDLE;
    std::unique_ptr<IFlashController> m_controller;
    std::string m_portName;
    IFlashApp& m_app;
    IFlashUpdateView& m_view;
    CUiCallQueue& m_queue;
    ControllerFactory m_makeController;
    CSyncFlashWindow m_workerWindow;
    // Set once the modal loop has ended: the window is gone, so what the worker still
    // reports is dropped, except problems and outcomes the person must read.
    bool m_closed = false;
};
