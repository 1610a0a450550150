// The settings reader on any file contents: the input is written as the settings file in a
// directory of this process's own and read through the real reader.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_check.h"
#include "platform/program_settings.h"
#include "platform/settings_file.h"

namespace {

const char* const kAppName = "orvanefuzz";

}  // namespace

// Runs once before any input: each fuzzing process works in its own pid-named directory, so the
// relative settings file below lands there and parallel processes never share one.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("orvane-fuzz-settings-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        // The inner block closes the stream, so the whole input is on disk before the reader opens
        // the file.
        std::ofstream file(std::string(kAppName) + ".INI", std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const CProgramSettings settings = CProgramSettings::Read(kAppName);
    FUZZ_CHECK(settings.AlgorithmFile().size() <= 1023);
    FUZZ_CHECK(settings.ImageFile().size() <= 1023);
    for (int number = 1; number <= CProgramSettings::kComPortCount; ++number) {
        const std::string name = "COM" + std::to_string(number);
        // Every numbered COM name up to kComPortCount must map to some device path, whatever the
        // file says.
        FUZZ_CHECK(!settings.PortDevicePath(name).empty());
    }
    (void)settings.PortDevicePath("ttyUSB0");
    FUZZ_CHECK(settings.ReadAlgorithmFileAgain("flash.bin").size() <= 1023);
    (void)settings.Ignored();

    const CSettingsFile file(kAppName);
    for (const size_t room : {size_t{0}, size_t{1}, size_t{2}, size_t{512}}) {
        const std::string value = file.GetString("Algorithm", "default", room);
        // A value read with room bytes must be the default or fit with one byte to spare, e.g. at
        // most 511 characters for 512; room 0 is exempt.
        FUZZ_CHECK(value == "default" || value.size() + 1 <= room || room == 0);
    }
    (void)file.GetInt("BlockSize", 0x8000);
    (void)file.GetInt("", -1);
    return 0;
}
