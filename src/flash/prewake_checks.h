#pragma once
// What is wrong with the set-up, found before the device is woken: each text is a warning
// for a person and changes nothing about the run that follows.

#include <cstdint>
#include <string>
#include <vector>

class CProgramSettings;
class IFlashApp;

struct PrewakeFinding {
    std::string text;
    // No run can flash a device with what is there: a program that wakes many devices
    // spares them the wake-up.
    bool stopsEveryRun = false;
    // For programs: settings_missing, settings_section_missing, settings_key_unknown,
    // no_algorithm_file, no_image_file, block_size_unusable or image_too_large.
    std::string code;
};

// Findings, in this order: the settings file was not found, or it lacks the program's
// section, or it sets keys the program does not know; no algorithm or image file that
// the device could ask for exists; the block size cannot cut an image, or an image the device
// could ask for needs more blocks than a parameter block describes (which stops every run
// only when every such image does). Empty when all is well.
// settings: the settings file as read; the other three are the run's, which options may set.
std::vector<PrewakeFinding> PrewakeFindings(const CProgramSettings& settings,
                                            const std::string& algorithmFile,
                                            const std::string& imageFile, int32_t blockSize);
// The same with the application's run options.
std::vector<PrewakeFinding> PrewakeFindings(const IFlashApp& app);

// The findings' texts.
std::vector<std::string> PrewakeWarnings(const IFlashApp& app);

// Whether a finding says that no run can succeed.
bool NoRunCanSucceed(const std::vector<PrewakeFinding>& findings);
