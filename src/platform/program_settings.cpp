#include "platform/program_settings.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/port_path.h"

namespace {

constexpr size_t kValueBufferSize = 1024;          // values up to 1023 characters
constexpr size_t kAlgorithmAgainBufferSize = 512;  // the request's re-read: up to 511

// atoi's reading: leading blanks, a sign, decimal digits; 0 when there are none, and 0 for
// a number no int holds.
int ParseBaudRate(const std::string& text) {
    // long long: a long has only 32 bits on some systems (Windows), where strtol would clamp.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT32_MAX || value < INT32_MIN) return 0;
    return static_cast<int>(value);
}

std::string ComKey(int number) { return "COM" + std::to_string(number); }

}  // namespace

CProgramSettings::CProgramSettings(std::string appName)
    : m_file(std::move(appName)), m_filePath(m_file.Path()) {}

CProgramSettings CProgramSettings::Read(std::string appName) {
    CProgramSettings settings(std::move(appName));
    const CSettingsFile& file = settings.m_file;
    settings.m_ignored = file.Ignored();
    std::error_code error;
    settings.m_fileMissing = !std::filesystem::exists(settings.m_filePath, error) && !error;
    settings.m_algorithmFile = file.GetString("Algorithm", kDefaultAlgorithmFile, kValueBufferSize);
    settings.m_imageFile = file.GetString("Image", kDefaultImageFile, kValueBufferSize);
    settings.m_blockSize = file.GetInt("BlockSize", kDefaultBlockSize);
    settings.m_baseAddress = file.GetInt("BaseAddress", kDefaultBaseAddress);
    settings.m_baudRate = ParseBaudRate(
        file.GetString("BaudRate", std::to_string(kDefaultBaudRate), kValueBufferSize));
    for (int number = 1; number <= kComPortCount; ++number) {
        settings.m_comDevices[static_cast<size_t>(number - 1)] =
            file.GetString(ComKey(number), "", kValueBufferSize);
    }
    return settings;
}

std::string CProgramSettings::ComDevice(int number) const {
    if (number < 1 || number > kComPortCount) return {};
    return m_comDevices[static_cast<size_t>(number - 1)];
}

std::string CProgramSettings::PortDevicePath(const std::string& portName) const {
    return ResolvePortPath(portName, [this](const std::string& key) -> std::optional<std::string> {
        // key is "COM" and a number; numbers past COM10 have no setting.
        const long number = std::strtol(key.c_str() + 3, nullptr, 10);
        const std::string device =
            number > 0 && number <= kComPortCount ? ComDevice(static_cast<int>(number)) : "";
        if (device.empty()) return std::nullopt;
        return device;
    });
}

std::string CProgramSettings::ReadAlgorithmFileAgain(const std::string& startupValue) const {
    return m_file.GetString("Algorithm", startupValue, kAlgorithmAgainBufferSize);
}
