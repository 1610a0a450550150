/*
 * Gives the system's text for an error number with trailing line breaks removed.
 */
#include "line/system/error_reason.h"

#include "platform/system_error_text.h"

std::string ErrorReason(int code) {
    std::string text = SystemErrorText(code);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}
