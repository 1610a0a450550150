// The event stream on a handle of its own: a file, a named pipe, standard output or a handle
// the parent let the program inherit. Lines keep "\n" alone, as JSON lines are read anywhere.
#include <windows.h>

#include <charconv>
#include <cstdint>
#include <cstring>

#include "platform/event_output.h"
#include "platform/system_error_text.h"
#include "platform/win32/handle_writer.h"
#include "platform/win32/wide_text.h"

namespace {

constexpr DWORD kStallTimeoutMs = 1000;  // as the log's
constexpr const char* kHandlePrefix = "handle:";
constexpr const char* kPipePrefix = "\\\\.\\pipe\\";

class CHandleEventOutput : public IEventOutput {
  public:
    // The writer and the handle outlive this object: the writer's thread may still be stuck
    // in a write when the program ends.
    explicit CHandleEventOutput(HANDLE handle) : m_handle(handle), m_writer(*new CHandleWriter) {}

    bool Write(std::string_view line) override {
        const bool written =
            m_writer.Write(m_handle, std::string(line), m_stalled ? 0 : kStallTimeoutMs);
        if (!written) m_stalled = true;
        return written;
    }

  private:
    HANDLE m_handle;
    CHandleWriter& m_writer;
    bool m_stalled = false;
};

EventOutputOpening Refused(std::string why) { return {nullptr, std::move(why)}; }

std::string LastErrorText() {
    std::string text = SystemErrorText(static_cast<int>(GetLastError()));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) {
        text.pop_back();
    }
    return text;
}

EventOutputOpening OpenHandle(HANDLE given, const std::string& name) {
    DWORD flags = 0;
    if (given == nullptr || given == INVALID_HANDLE_VALUE || !GetHandleInformation(given, &flags)) {
        return Refused(name + " is not open");
    }
    HANDLE own = nullptr;
    // A copy of its own that no child inherits.
    if (!DuplicateHandle(GetCurrentProcess(), given, GetCurrentProcess(), &own, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
        return Refused(name + ": " + LastErrorText());
    }
    return {std::make_unique<CHandleEventOutput>(own), ""};
}

EventOutputOpening OpenNumberedHandle(const std::string& number) {
    uint64_t value = 0;
    const char* end = number.data() + number.size();
    const auto [stop, error] = std::from_chars(number.data(), end, value);
    if (number.empty() || error != std::errc() || stop != end) {
        return Refused("handle: needs a handle number, as in handle:1234");
    }
    return OpenHandle(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value)), "handle " + number);
}

EventOutputOpening OpenPath(const std::string& path) {
    const bool pipe = path.starts_with(kPipePrefix);
    if (!pipe) {
        const DWORD attributes = GetFileAttributesW(WideText(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Refused("it is a folder");
            if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
                return Refused("it is a symbolic link, which is not followed");
            }
        }
    }
    // The reparse flag opens a link planted meanwhile as itself, never what it points to. A
    // file is appended to, each line at its end whole, so that several runs can share it.
    const DWORD access = pipe ? GENERIC_WRITE : FILE_APPEND_DATA | SYNCHRONIZE;
    const HANDLE handle =
        CreateFileW(WideText(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    pipe ? OPEN_EXISTING : OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Refused(LastErrorText());
    // A serial port takes the JSON down the device's line.
    if (GetFileType(handle) == FILE_TYPE_CHAR && _stricmp(path.c_str(), "NUL") != 0) {
        CloseHandle(handle);
        return Refused("it is a device (a serial port?)");
    }
    return {std::make_unique<CHandleEventOutput>(handle), ""};
}

}  // namespace

EventOutputOpening OpenEventOutput(const std::string& value) {
    if (value.empty()) return Refused("write --events=PATH, --events=handle:N or --events=-");
    if (value == "-") return OpenHandle(GetStdHandle(STD_OUTPUT_HANDLE), "standard output");
    if (value.starts_with(kHandlePrefix)) {
        return OpenNumberedHandle(value.substr(std::string(kHandlePrefix).size()));
    }
    return OpenPath(value);
}
