#pragma once

#include <cstdint>
#include <string>

#include "platform/settings_file.h"

// What the flash run and the dialogs read from the application object.
// The worker thread calls these while the main dialog runs; the settings are
// written only before that, the exit code is an atomic value.
class IFlashApp {
  public:
    virtual ~IFlashApp() = default;

    virtual const std::string& GetAlgorithmFile() const = 0;
    virtual int32_t GetBaseAddress() const = 0;
    virtual int32_t GetBlockSize() const = 0;
    virtual const std::string& GetImageFile() const = 0;
    virtual bool ShowErrors() const = 0;
    virtual bool AutoSearch() const = 0;
    virtual int32_t GetExitCode() const = 0;
    virtual int32_t SetExitCode(int32_t stage, int32_t detail) = 0;
    virtual bool IsInteractive() const = 0;
    virtual const CSettingsFile& Settings() const = 0;
};
