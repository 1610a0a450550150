#include <windows.h>

#include "platform/system_error_text.h"

std::string SystemErrorText(int code) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message =
        length > 0 ? std::string(text, length) : "Unknown error " + std::to_string(code) + "\r\n";
    if (text != nullptr) LocalFree(text);
    // The log is a text stream that writes "\n" as "\r\n"; the system's own "\r\n" would
    // arrive doubled.
    if (message.size() >= 2 && message.compare(message.size() - 2, 2, "\r\n") == 0) {
        message.replace(message.size() - 2, 2, "\n");
    }
    return message;
}
