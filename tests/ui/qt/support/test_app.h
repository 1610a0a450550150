#pragma once
// The application object as the windows and the flash run see it: options set by the test,
// the settings file of the current directory, and the exit code.

#include <atomic>
#include <string>

#include "app/app_context.h"
#include "app/exit_code.h"

class TestApp : public IFlashApp {
  public:
    bool interactive = true;
    bool showErrors = false;
    bool autoSearch = false;

    const std::string& GetAlgorithmFile() const override { return m_algorithm; }
    int32_t GetBaseAddress() const override { return 0x1000000; }
    int32_t GetBlockSize() const override { return 0x8000; }
    const std::string& GetImageFile() const override { return m_image; }
    bool ShowErrors() const override { return showErrors; }
    bool AutoSearch() const override { return autoSearch; }
    int32_t GetExitCode() const override { return m_exitCode; }
    int32_t SetExitCode(int32_t stage, int32_t detail) override {
        return m_exitCode = ComposeExitCode(stage, detail);
    }
    bool IsInteractive() const override { return interactive; }
    const CSettingsFile& Settings() const override { return m_settings; }

  private:
    std::string m_algorithm = "flash.bin";
    std::string m_image = "source.bin";
    std::atomic<int32_t> m_exitCode = 0;
    CSettingsFile m_settings{"orvaneflash"};
};
