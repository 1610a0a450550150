#pragma once
// The application object as the windows and the flash run see it: options set by the test,
// the settings file of the current directory (read at construction), the exit code, and a
// log that is dropped.

#include <atomic>
#include <string>
#include <string_view>

#include "app/exit_code.h"
#include "flash/flash_app.h"

class TestApp : public IFlashApp, private IRunLog {
  public:
    bool interactive = true;
    bool showErrors = false;
    bool autoSearch = false;

    const std::string& GetAlgorithmFile() const override { return m_settings.AlgorithmFile(); }
    int32_t GetBaseAddress() const override { return m_settings.BaseAddress(); }
    int32_t GetBlockSize() const override { return m_settings.BlockSize(); }
    const std::string& GetImageFile() const override { return m_settings.ImageFile(); }
    bool ShowErrors() const override { return showErrors; }
    bool AutoSearch() const override { return autoSearch; }
    int32_t GetExitCode() const override { return m_exitCode; }
    int32_t SetExitCode(int32_t stage, int32_t detail) override {
        return m_exitCode = ComposeExitCode(stage, detail);
    }
    bool IsInteractive() const override { return interactive; }
    const CProgramSettings& Settings() const override { return m_settings; }
    IRunLog& Log() override { return *this; }
    // After the window moved to another folder.
    void ReadSettingsAgain() { m_settings = CProgramSettings::Read("orvaneflash"); }

  private:
    void WriteLine(std::string_view) override {}
    void Write(std::string_view) override {}

    std::atomic<int32_t> m_exitCode = 0;
    CProgramSettings m_settings = CProgramSettings::Read("orvaneflash");
};
