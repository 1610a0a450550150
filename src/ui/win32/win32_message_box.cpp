/*
 * Maps message kinds to message box icons and shows notices and Yes/No questions in modal boxes,
 * widening text for the wide API. Problem reports go to standard error and to the debug output.
 */
#include "ui/win32/win32_message_box.h"

#include <cstdio>

#include "platform/debug_output.h"
#include "platform/win32/wide_text.h"
#include "ui/shown_text.h"

UINT MessageBoxStyle(MessageKind kind) {
    switch (kind) {
        case MessageKind::Information:
            return MB_ICONINFORMATION;
        case MessageKind::Warning:
            return MB_ICONWARNING;
        case MessageKind::Error:
            break;
    }
    // Error, and any value outside the listed kinds, falls through to the error icon.
    return MB_ICONERROR;
}

void ShowWin32MessageBox(HWND owner, const std::string& text, const std::string& caption,
                         MessageKind kind) {
    MessageBoxW(owner, WideText(ShownLines(text)).c_str(), WideText(ShownLine(caption)).c_str(),
                MB_OK | MessageBoxStyle(kind));
}

bool AskWin32Question(HWND owner, const std::string& question, const std::string& caption) {
    // A stray Enter or Space must not end a flash: No is the default button.
    return MessageBoxW(owner, WideText(question).c_str(), WideText(caption).c_str(),
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

void ReportWin32Problem(const std::string& text) {
    // The newline is added only for standard error; DebugOutput gets the text as given.
    const std::string line = text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    DebugOutput(text);
}
