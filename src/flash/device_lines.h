#pragma once
// The device's output as lines on the diagnostic channel (ORVANE_DEBUG=1): what it printed
// between its requests is often the only clue why it asked for nothing.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class CDeviceLines {
  public:
    using Output = std::function<void(std::string_view line)>;
    // A line longer than this is shown in parts, so a device that never ends a line costs
    // bounded memory and the channel bounded lines.
    static constexpr size_t kMaxLineBytes = 200;
    static constexpr std::string_view kPrefix = "Resulting String:";

    // Without output, lines go to the diagnostic channel, and only when it is on.
    explicit CDeviceLines(Output output = {});

    // One byte read from the device; a line ends at CR or LF.
    void Add(uint8_t byte);
    // Shows what is left of the current line: the run calls it when a request tag is
    // complete, so that the tag stands beside what the run did with it.
    void Flush();

  private:
    Output m_output;
    std::string m_line;
};
