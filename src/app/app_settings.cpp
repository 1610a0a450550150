/*
 * Reads the four start-up keys from the settings file, each with its built-in default, the two
 * file names capped at one buffer size.
 */
#include "app/app_settings.h"

namespace {

constexpr size_t kFileNameBufferSize = 1024;  // names up to 1023 characters

}  // namespace

AppSettings ReadAppSettings(const CSettingsFile& settings) {
    AppSettings result;
    result.algorithmFile =
        settings.GetString("Algorithm", kDefaultAlgorithmFile, kFileNameBufferSize);
    result.imageFile = settings.GetString("Image", kDefaultImageFile, kFileNameBufferSize);
    result.blockSize = settings.GetInt("BlockSize", kDefaultBlockSize);
    result.baseAddress = settings.GetInt("BaseAddress", kDefaultBaseAddress);
    return result;
}
