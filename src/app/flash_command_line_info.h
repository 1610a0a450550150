#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/command_line_info.h"

// Process exit codes of a port option too short to name a port.
constexpr int kShortComPortExitCode = -1000;  // begins with c or C, under 3 characters
constexpr int kShortPortExitCode = -1001;     // begins with p or P, under 7 characters

// True for a parameter that the command line takes as a port option (first letter c or p).
bool IsPortOption(std::string_view text);

// The program's options: the port, "stdout", "singleinstance" and "noninteractive", and an
// echo of the last parameter for the log. Each option word and port option works the same
// with or without a switch character. A port option too short to name a port ends the
// parse: the parameters after it are not looked at, and the caller ends the process at once
// with EarlyExitCode.
class CFlashCommandLineInfo : public CCommandLineInfo {
  public:
    void ParseParam(const std::string& text, bool isSwitch, bool isLast) override;

    virtual bool UseStdout() const { return m_stdout; }
    virtual bool AllowMultipleInstances() const { return m_multiInstance; }
    virtual bool IsInteractive() const { return m_interactive; }
    virtual std::string GetParamLine() const { return m_paramLine; }
    std::string GetPort() const { return m_port; }
    // The exit code of a port option too short to name a port; empty when there was none.
    std::optional<int> EarlyExitCode() const { return m_earlyExit; }

  private:
    void ParseOption(const std::string& text);

    std::string m_port;
    bool m_stdout = false;
    bool m_multiInstance = true;
    bool m_interactive = true;
    std::string m_paramLine;
    std::optional<int> m_earlyExit;
};
