// Log text goes to the system handle behind standard output (the parent's pipe or the
// console), with the text stream's line ends, through a writer that waits only so long.
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/log_output.h"
#include "platform/win32/handle_writer.h"

namespace {

constexpr DWORD kLogStallTimeoutMs = 1000;

HANDLE StdoutHandle() {
    const int fd = _fileno(stdout);
    return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// "\n" becomes "\r\n", as a text stream writes it.
std::string WithLineEnds(std::string_view text) {
    std::string converted;
    converted.reserve(text.size() + 8);
    for (const char c : text) {
        if (c == '\n') converted += '\r';
        converted += c;
    }
    return converted;
}

std::mutex g_writing;    // the two threads' lines do not interleave
bool g_stalled = false;  // guarded by g_writing

}  // namespace

void WriteLogOutput(std::string_view text) {
    static CHandleWriter writer;
    const std::lock_guard lock(g_writing);
    if (!writer.Write(StdoutHandle(), WithLineEnds(text), g_stalled ? 0 : kLogStallTimeoutMs)) {
        g_stalled = true;
    }
}
