#include "platform/system_error_text.h"

#include <cstring>

std::string SystemErrorText(int code) {
    char buffer[256];
    // The GNU form returns the text, which may or may not live in buffer.
    std::string text = strerror_r(code, buffer, sizeof buffer);
    return text + "\n";
}
