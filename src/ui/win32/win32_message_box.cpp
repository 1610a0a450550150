#include "ui/win32/win32_message_box.h"

#include <cstdio>

#include "platform/debug_output.h"

UINT MessageBoxStyle(MessageKind kind) {
    switch (kind) {
        case MessageKind::Information:
            return MB_ICONINFORMATION;
        case MessageKind::Warning:
            return MB_ICONWARNING;
        case MessageKind::Error:
            break;
    }
    return MB_ICONERROR;
}

void ShowWin32MessageBox(HWND owner, const std::string& text, const std::string& caption,
                         MessageKind kind) {
    MessageBoxA(owner, text.c_str(), caption.c_str(), MB_OK | MessageBoxStyle(kind));
}

void ReportWin32Problem(const std::string& text) {
    const std::string line = text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    DebugOutput(text);
}
