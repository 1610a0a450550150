#pragma once
// The first step of start-up: the command line as a person writes it (see person_options.h),
// answered or handed on to the program's own processing.

#include <optional>
#include <string>
#include <vector>

#include "app/person_options.h"

class CPersonCommandLine {
  public:
    CPersonCommandLine(int argc, const char* const* argv);

    // Help, version or the port list is printed on standard output, and the program ends
    // with the status returned. The folder of "--dir" becomes the current directory first
    // (the program ends with kUnusableFolderExitCode when it cannot). Otherwise the messages
    // go to standard error, the front end chosen with "--ui" is put where ORVANE_UI is read,
    // and nothing is returned.
    std::optional<int> Answer() const;

    // The arguments for the program's own processing.
    int Argc() const { return static_cast<int>(m_argv.size()) - 1; }
    const char* const* Argv() const { return m_argv.data(); }
    const PersonOptions& Options() const { return m_options; }
    const std::string& AppName() const { return m_appName; }
    // The arguments as the process received them, the program's path first.
    const std::vector<std::string>& ReceivedArgs() const { return m_received; }

  private:
    std::string m_appName;
    std::vector<std::string> m_received;
    PersonOptions m_options;
    std::vector<const char*> m_argv;  // into m_options.args, closed by a null
};
