#pragma once

#include <cstdint>
#include <string>

#include "flash/run_events.h"
#include "flash/run_log.h"
#include "platform/program_settings.h"

// What the flash run and the main dialog need from the program that hosts them: the run
// options, the exit code they record, the settings and the log. The worker thread calls
// these while the main dialog runs; the options are fixed before that, the exit code must
// take writes from either thread.
class IFlashApp {
  public:
    virtual ~IFlashApp() = default;

    virtual const std::string& GetAlgorithmFile() const = 0;
    virtual int32_t GetBaseAddress() const = 0;
    virtual int32_t GetBlockSize() const = 0;
    virtual const std::string& GetImageFile() const = 0;
    virtual bool ShowErrors() const = 0;  // flag D
    virtual bool AutoSearch() const = 0;  // flag S
    virtual int32_t GetExitCode() const = 0;
    // Composes stage (an ExitStage) and detail, stores and returns the code; the last call wins.
    virtual int32_t SetExitCode(int32_t stage, int32_t detail) = 0;
    virtual bool IsInteractive() const = 0;
    virtual const CProgramSettings& Settings() const = 0;
    virtual IRunLog& Log() = 0;
    // The event stream for programs; nowhere unless the host has one.
    virtual IRunEvents& Events() { return NoRunEvents(); }
};
