#pragma once
// Where the event stream for programs goes: a file, standard output, a descriptor or handle
// the parent passed on, or on Windows a named pipe. Each line leaves in one write where the
// system can take it whole, and a reader that takes nothing never holds the program.

#include <memory>
#include <string>
#include <string_view>

class IEventOutput {
  public:
    virtual ~IEventOutput() = default;
    // One whole line, its line end included. False when it could not leave within the bound
    // the log's lines have (then it is dropped); after one such stall, a line leaves only
    // where there is room at once.
    virtual bool Write(std::string_view line) = 0;
};

struct EventOutputOpening {
    std::unique_ptr<IEventOutput> output;  // null when the value cannot be used
    std::string why;                       // then why, for a person
};

// value as written after "--events=": "-" is standard output, "fd:N" (POSIX) or "handle:N"
// (Windows) an inherited descriptor or handle, anything else a path. A file is created or
// emptied, with mode 0644 where the system has modes, and never through a symbolic link.
EventOutputOpening OpenEventOutput(const std::string& value);
