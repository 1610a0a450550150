#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/settings_file.h"

// Everything the program takes from its settings file, read once at start-up and handed to
// every layer. Only the algorithm file name is read again during a run, at each request
// (ReadAlgorithmFileAgain).
class CProgramSettings {
  public:
    static constexpr int kComPortCount = 10;  // COM1 to COM10 may name a device

    static constexpr const char* kDefaultAlgorithmFile = "flash.bin";
    static constexpr const char* kDefaultImageFile = "source.bin";
    static constexpr int32_t kDefaultBlockSize = 0x8000;
    static constexpr int32_t kDefaultBaseAddress = 0x1000000;
    static constexpr int kDefaultBaudRate = 38400;

    // The built-in defaults; nothing is read.
    explicit CProgramSettings(std::string appName);
    // Every key from "<current directory>/<appName>.INI", section [<appName>].
    static CProgramSettings Read(std::string appName);

    const std::string& AppName() const { return m_file.AppName(); }
    // The file's path as it stood when these settings were made.
    const std::string& FilePath() const { return m_filePath; }
    // What the reading passed over and why, for a person; empty when nothing was.
    const std::string& Ignored() const { return m_ignored; }
    // Read looked for the file and found nothing there, so every value is a default.
    bool FileMissing() const { return m_fileMissing; }
    // What in the file is likely a mistake, for a person: a file without the program's
    // section (naming the sections it has), a key the program does not know (with the
    // nearest one it knows). Missing keys still take their defaults.
    struct Warning {
        std::string code;  // settings_section_missing or settings_key_unknown
        std::string text;
    };
    const std::vector<Warning>& Warnings() const { return m_warnings; }

    // File names up to 1023 characters. The block size is kept as it stands: the flash run
    // refuses one it cannot cut an image with, and says why.
    const std::string& AlgorithmFile() const { return m_algorithmFile; }
    const std::string& ImageFile() const { return m_imageFile; }
    int32_t BlockSize() const { return m_blockSize; }
    int32_t BaseAddress() const { return m_baseAddress; }
    // Read as atoi reads text: 0 when the value has no leading digits or does not fit.
    int BaudRate() const { return m_baudRate; }
    // Where BaudRate came from and how its text was read, for a person: "the setting
    // BaudRate=abc in /home/ann/orvaneflash.INI is read as 0: ...".
    std::string BaudRateReading() const;
    // The value of key "COMn" for n from 1 to kComPortCount; empty when the file has none.
    std::string ComDevice(int number) const;

    // The device a port name stands for on this system (ResolvePortPath), with the "COMn"
    // keys of the settings naming devices.
    std::string PortDevicePath(const std::string& portName) const;

    // "Algorithm" as the file in the current directory says now, cut to 511 characters;
    // startupValue when the file, the section or the key is missing.
    std::string ReadAlgorithmFileAgain(const std::string& startupValue) const;

  private:
    CSettingsFile m_file;
    std::string m_filePath;
    std::string m_ignored;
    bool m_fileMissing = false;
    std::vector<Warning> m_warnings;
    std::string m_algorithmFile = kDefaultAlgorithmFile;
    std::string m_imageFile = kDefaultImageFile;
    int32_t m_blockSize = kDefaultBlockSize;
    int32_t m_baseAddress = kDefaultBaseAddress;
    int m_baudRate = kDefaultBaudRate;
    std::optional<std::string> m_baudRateText;  // as written; nothing when the key is missing
    std::array<std::string, kComPortCount> m_comDevices;
};
