#pragma once

#include <string>

// The standard part of the command line: the shell command and the first plain parameter.
// Subclasses add their own options in ParseParam and hand every parameter on to this class
// afterwards.
class CCommandLineInfo {
  public:
    enum ShellCommand {
        SHELL_FILE_NEW,
        SHELL_FILE_OPEN,
        SHELL_FILE_DDE,
        SHELL_APP_REGISTER,
        SHELL_APP_UNREGISTER,
    };

    virtual ~CCommandLineInfo() = default;

    // text is the argument without its switch character; isSwitch tells whether it had one.
    virtual void ParseParam(const std::string& text, bool isSwitch, bool isLast);

    ShellCommand GetShellCommand() const { return m_shellCommand; }
    const std::string& GetFirstPlainParam() const { return m_firstPlainParam; }

  private:
    void ParseSwitch(const std::string& text);

    ShellCommand m_shellCommand = SHELL_FILE_NEW;
    std::string m_firstPlainParam;
};

// The argument walk: every argument after the program name, in order, a leading '-' or '/'
// removed and marking a switch, the last one marked as last.
void ParseCommandLine(int argc, const char* const* argv, CCommandLineInfo& info);
