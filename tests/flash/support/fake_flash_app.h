#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "flash/flash_app.h"

// The application object as a flash run and the dialog see it, with settable answers.
// The settings are the built-in defaults of a name no settings file has; the log is kept.
class FakeFlashApp : public IFlashApp, private IRunLog {
  public:
    struct Exit {
        int32_t stage;
        int32_t detail;
        bool operator==(const Exit&) const = default;
    };

    std::string algorithmFile = "flash.bin";
    std::string imageFile = "source.bin";
    int32_t baseAddress = 0x1000000;
    int32_t blockSize = 0x8000;
    bool showErrors = false;
    bool autoSearch = false;
    bool interactive = false;

    const std::string& GetAlgorithmFile() const override { return algorithmFile; }
    int32_t GetBaseAddress() const override { return baseAddress; }
    int32_t GetBlockSize() const override { return blockSize; }
    const std::string& GetImageFile() const override { return imageFile; }
    bool ShowErrors() const override { return showErrors; }
    bool AutoSearch() const override { return autoSearch; }
    int32_t GetExitCode() const override {
        std::lock_guard lock(m_mutex);
        return m_exit ? Compose(*m_exit) : 0;
    }
    int32_t SetExitCode(int32_t stage, int32_t detail) override {
        std::lock_guard lock(m_mutex);
        m_exit = Exit{stage, detail};
        return Compose(*m_exit);
    }
    bool IsInteractive() const override { return interactive; }
    const CProgramSettings& Settings() const override { return m_settings; }
    IRunLog& Log() override { return *this; }

    // The settings as start-up reads them from the current directory.
    void ReadSettings(const std::string& appName) { m_settings = CProgramSettings::Read(appName); }

    // The last SetExitCode, or nothing when none was made.
    std::optional<Exit> LastExit() const {
        std::lock_guard lock(m_mutex);
        return m_exit;
    }

    // What was logged since the last call, lines ended with '\n' as on standard output.
    std::string TakeLog() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_log, {});
    }

  private:
    static int32_t Compose(const Exit& exit) {
        return ((exit.stage & 0x7F) << 8) | (exit.detail & 0x7F);
    }

    void WriteLine(std::string_view text) override {
        std::lock_guard lock(m_mutex);
        m_log.append(text).append("\n");
    }
    void Write(std::string_view text) override {
        std::lock_guard lock(m_mutex);
        m_log.append(text);
    }

    mutable std::mutex m_mutex;
    std::optional<Exit> m_exit;
    std::string m_log;
    CProgramSettings m_settings{"orvaneflash-test-without-settings"};
};
