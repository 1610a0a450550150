#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "app/flash_command_line_info.h"
#include "app/log.h"
#include "flash/flash_app.h"
#include "platform/program_settings.h"
#include "platform/stop_signals.h"

// The program's single application object: runs start-up and exit processing and holds
// what a flash run reads (settings, options, flag letters) and the composed ExitCode.
class CFlashUtilityApp : public IFlashApp {
  public:
    using MainWindowRunner = std::function<void(CFlashUtilityApp&)>;

    CFlashUtilityApp();

    const std::string& GetAlgorithmFile() const override { return m_settings.AlgorithmFile(); }
    int32_t GetBaseAddress() const override { return m_settings.BaseAddress(); }
    int32_t GetBlockSize() const override { return m_settings.BlockSize(); }
    const std::string& GetImageFile() const override { return m_settings.ImageFile(); }
    bool ShowErrors() const override { return m_showErrors; }
    bool AutoSearch() const override { return m_autoSearch; }
    int32_t GetExitCode() const override { return m_exitCode.load(); }
    int32_t SetExitCode(int32_t stage, int32_t detail) override;
    bool IsInteractive() const override { return m_cmdInfo.IsInteractive(); }
    const CProgramSettings& Settings() const override { return m_settings; }
    IRunLog& Log() override { return m_log; }

    // Flag letters D and S from the first plain parameter, when the shell command is open
    // and that parameter is not a port option (a device path holds both letters).
    void ParseFlagLetters(const CCommandLineInfo& info);

    const CFlashCommandLineInfo& CommandLine() const { return m_cmdInfo; }
    // Caught for the program's whole life, so that a stop signal ends it in order at any
    // moment: a run is stopped, the exit pause cut short, the recorded code kept.
    CStopSignals& StopSignals() { return m_stopSignals; }
    const std::string& AppName() const { return m_settings.AppName(); }

    // The last stage of start-up: port choice and main window. Without one it is skipped.
    void SetMainWindowRunner(MainWindowRunner runner) { m_mainWindowRunner = std::move(runner); }

    // Start-up: command line, log, flag letters, instance lock, settings, main window.
    // Always false: no message loop follows, exit processing comes next.
    bool InitInstance(int argc, const char* const* argv);
    // Exit processing; returns ExitCode.
    int32_t ExitInstance();
    // The settings file of the current folder; again after the window moved the program to
    // the folder a person chose.
    void ReadSettings();

  private:
    void AttachLog();
    bool PassInstanceLock();
    // One line on standard error, beside the log's fixed row: who holds the lock.
    void ExplainInstanceLock(int error) const;

    CStopSignals m_stopSignals;
    CStdoutLog m_log;
    // The defaults until start-up has read the file.
    CProgramSettings m_settings;
    MainWindowRunner m_mainWindowRunner;

    bool m_showErrors = false;
    bool m_autoSearch = false;
    std::atomic<int32_t> m_exitCode = 0;  // written by the worker, read at exit
    CFlashCommandLineInfo m_cmdInfo;
};
