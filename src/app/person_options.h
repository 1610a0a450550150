#pragma once
// The command line as a person writes it, read before the program's own command-line
// processing: help, version and the port list are answered here; "--port X", "--port=X" and
// a lone device path become the port option "port=X"; "--ui" chooses the front end and
// "--dir" the folder to work in. Every
// other argument goes on unchanged, so the program's own rules (and its exit statuses for
// a port option too short) stay as they are; "--events" is taken here too, so the program's
// own processing and its log never see it. What a person should know about the command line
// comes back as messages for standard error.

#include <optional>
#include <string>
#include <vector>

enum class PersonRequest { Run, Help, Version, ListPorts };

struct PersonOptions {
    PersonRequest request = PersonRequest::Run;
    std::vector<std::string> args;      // the arguments for the program's own processing
    std::string frontEnd;               // "window", "terminal", "none", or empty
    std::string folder;                 // "--dir": where to work, as if started there
    bool folderMissing = false;         // "--dir" came with an empty value
    std::optional<std::string> events;  // "--events": where the event stream goes
    bool logOnStdout = false;           // the option word "stdout" is among the arguments
    std::vector<std::string> messages;  // one line each, without the program's name
};

// argv as the process received it (argv[0] the program).
PersonOptions ReadPersonOptions(const std::vector<std::string>& argv);

// "stdout", "singleinstance" or "noninteractive", in any letter case.
bool IsOptionWord(const std::string& text);

// The status when "--dir" names a folder the program cannot work in: it ends before any
// stage, so stage 0 and this detail.
inline constexpr int kUnusableFolderExitCode = 2;

// The status when "--events" names nothing the event stream can be written to, or standard
// output while the log goes there: it ends before any stage, like "--dir".
inline constexpr int kUnusableEventsExitCode = 3;

// The front ends "--ui" accepts.
inline constexpr const char* kFrontEnds[] = {"window", "terminal", "none"};
