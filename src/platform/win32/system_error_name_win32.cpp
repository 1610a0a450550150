/*
 * Names a system error code by its Windows constant for messages. Codes outside the table fall
 * back to their number.
 */
#include <windows.h>

#include <utility>

#include "platform/system_error_name.h"

namespace {

// The errors opening a serial port or a file gives; others keep their number.
constexpr std::pair<DWORD, const char*> kNames[] = {
    {ERROR_FILE_NOT_FOUND, "ERROR_FILE_NOT_FOUND"},
    {ERROR_PATH_NOT_FOUND, "ERROR_PATH_NOT_FOUND"},
    {ERROR_ACCESS_DENIED, "ERROR_ACCESS_DENIED"},
    {ERROR_INVALID_HANDLE, "ERROR_INVALID_HANDLE"},
    {ERROR_SHARING_VIOLATION, "ERROR_SHARING_VIOLATION"},
    {ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER"},
    {ERROR_GEN_FAILURE, "ERROR_GEN_FAILURE"},
    {ERROR_NOT_READY, "ERROR_NOT_READY"},
    {ERROR_BAD_UNIT, "ERROR_BAD_UNIT"},
    {ERROR_SEM_TIMEOUT, "ERROR_SEM_TIMEOUT"},
    {ERROR_DEVICE_NOT_CONNECTED, "ERROR_DEVICE_NOT_CONNECTED"},
};

}  // namespace

std::string SystemErrorName(const std::error_code& error) {
    // No error gives an empty name.
    if (!error) return "";
    // Only the value is compared, so the error's category plays no part.
    for (const auto& [code, name] : kNames) {
        if (static_cast<int>(code) == error.value()) return name;
    }
    // For example, an unlisted value 42 becomes "ERROR_42".
    return "ERROR_" + std::to_string(error.value());
}
