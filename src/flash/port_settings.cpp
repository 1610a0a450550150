/*
 * ResolvePortPath is given a lookup into the settings file for a port's device path, and BaudRate
 * is read as the line speed, 38400 when missing.
 */
#include "flash/port_settings.h"

#include <cstdint>
#include <cstdlib>
#include <optional>

#include "platform/port_path.h"
#include "platform/settings_file.h"

namespace {

constexpr int kDefaultBaudRate = 38400;
constexpr size_t kSettingsBufferSize = 1024;

}  // namespace

std::string SettingsPortPath(const std::string& portName, const CSettingsFile& settings) {
    return ResolvePortPath(portName, [&settings](const std::string& key) {
        const std::string device = settings.GetString(key, "", kSettingsBufferSize);
        // An empty value counts as unset.
        return device.empty() ? std::nullopt : std::optional<std::string>(device);
    });
}

int SettingsBaudRate(const CSettingsFile& settings) {
    const std::string text =
        settings.GetString("BaudRate", std::to_string(kDefaultBaudRate), kSettingsBufferSize);
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // Values beyond int32 give 0; strtol stops at the first non-digit, so "9600x" reads as 9600.
    if (value > INT32_MAX || value < INT32_MIN) return 0;
    return static_cast<int>(value);
}
