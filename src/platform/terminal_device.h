#pragma once
// The person's terminal as the front end uses it: text out, key bytes in, and a raw
// input mode that is always given back.

#include <memory>
#include <string>
#include <string_view>

class CTerminalDevice {
  public:
    // The process's controlling terminal, for keys and drawing; null when it has none.
    static std::unique_ptr<CTerminalDevice> OpenControlling();
    // A terminal by its device path, for keys and drawing; null when it is none.
    static std::unique_ptr<CTerminalDevice> OpenPath(const std::string& path);
    // An output the process already has, such as standard error (a terminal, a pipe or a
    // file), for drawing only; the descriptor stays open afterwards.
    static std::unique_ptr<CTerminalDevice> ForOutput(int fd);

    ~CTerminalDevice();
    CTerminalDevice(const CTerminalDevice&) = delete;
    CTerminalDevice& operator=(const CTerminalDevice&) = delete;

    // True when output goes to a terminal that understands cursor movement.
    bool DrawsInPlace() const;
    int Columns() const;
    void Write(std::string_view text);

    // Key bytes one at a time, unechoed, with Ctrl-C as a byte rather than a signal.
    // The previous mode comes back with RestoreMode, the destructor, or process exit.
    bool EnterRawMode();
    void RestoreMode();
    // -1 when the device gives no keys.
    int InputFd() const;
    // The key bytes waiting now; never waits.
    std::string ReadAvailable();

  private:
    CTerminalDevice(int fd, bool owned, bool readable);

    int m_fd;
    bool m_owned;
    bool m_readable;
    bool m_raw = false;
    bool m_stalled = false;  // the last write found no room in time
};
