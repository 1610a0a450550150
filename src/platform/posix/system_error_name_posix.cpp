/*
 * Gives an error's symbolic errno name, or E and its number when the library has none; empty for
 * no error.
 */
#include <cstring>

#include "platform/system_error_name.h"

std::string SystemErrorName(const std::error_code& error) {
    if (!error) return "";
    const char* name = strerrorname_np(error.value());
    return name != nullptr ? name : "E" + std::to_string(error.value());
}
