#pragma once

#include <cstdint>
#include <string>

#include "platform/settings_file.h"

// Built-in defaults, used when the settings file, its section or the key is missing.
inline constexpr const char* kDefaultAlgorithmFile = "flash.bin";
inline constexpr const char* kDefaultImageFile = "source.bin";
inline constexpr int32_t kDefaultBlockSize = 0x8000;
inline constexpr int32_t kDefaultBaseAddress = 0x1000000;

// What start-up reads from the settings file.
struct AppSettings {
    std::string algorithmFile;
    std::string imageFile;
    int32_t blockSize;
    int32_t baseAddress;
};

// Reads the four start-up keys as they stand; the flash run refuses a block size it
// cannot cut an image with, and says why.
AppSettings ReadAppSettings(const CSettingsFile& settings);
