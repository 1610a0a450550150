#include "platform/program_settings.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t kValueBufferSize = 1024;          // values up to 1023 characters
constexpr size_t kAlgorithmAgainBufferSize = 512;  // the request's re-read: up to 511
constexpr const char* kDeviceDirectory = "/dev/";
constexpr const char* kFirstSerialPort = "/dev/ttyS";
constexpr unsigned long kLargestComNumber = 1000000;

// atoi's reading: leading blanks, a sign, decimal digits; 0 when there are none, and 0 for
// a number no int holds.
int ParseBaudRate(const std::string& text) {
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT32_MAX || value < INT32_MIN) return 0;
    return static_cast<int>(value);
}

// n of "COMn" (any case, n from 1), or 0 for any other name.
unsigned long ComPortNumber(const std::string& name) {
    if (name.size() < 4) return 0;
    for (size_t i = 0; i < 3; ++i) {
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return 0;
    }
    unsigned long number = 0;
    for (size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])) || number > kLargestComNumber) {
            return 0;
        }
        number = number * 10 + static_cast<unsigned long>(name[i] - '0');
    }
    return number;
}

std::string DevicePath(const std::string& name) {
    return name.find('/') != std::string::npos ? name : kDeviceDirectory + name;
}

std::string ComKey(int number) { return "COM" + std::to_string(number); }

}  // namespace

CProgramSettings::CProgramSettings(std::string appName)
    : m_file(std::move(appName)), m_filePath(m_file.Path()) {}

CProgramSettings CProgramSettings::Read(std::string appName) {
    CProgramSettings settings(std::move(appName));
    const CSettingsFile& file = settings.m_file;
    settings.m_ignored = file.Ignored();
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
    if (portName.find('/') != std::string::npos) return portName;
    const unsigned long number = ComPortNumber(portName);
    if (number == 0) return DevicePath(portName);
    // At most 10000009, so it fits; numbers past COM10 have no setting.
    const std::string mapped = ComDevice(static_cast<int>(number));
    if (!mapped.empty()) return DevicePath(mapped);
    return kFirstSerialPort + std::to_string(number - 1);
}

std::string CProgramSettings::ReadAlgorithmFileAgain(const std::string& startupValue) const {
    return m_file.GetString("Algorithm", startupValue, kAlgorithmAgainBufferSize);
}
