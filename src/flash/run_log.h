#pragma once

#include <string_view>

// Where the flash run and the main dialog write their log lines ("Serial 0x...", "Error:
// Invalid Port", the interactive digit of an error report). The host decides where the log
// goes; explanations for a person never come here.
class IRunLog {
  public:
    virtual ~IRunLog() = default;
    // One line; the line end is added.
    virtual void WriteLine(std::string_view text) = 0;
    // Text without a line end; the next text continues the same line.
    virtual void Write(std::string_view text) = 0;
};
