#pragma once
// The port's device and line speed as the settings file gives them.

#include <string>

class CSettingsFile;

// The device portName stands for, with the settings' "COMn" keys naming devices.
std::string SettingsPortPath(const std::string& portName, const CSettingsFile& settings);

// "BaudRate" read the way atoi reads it (0 without leading digits); 38400 when missing.
int SettingsBaudRate(const CSettingsFile& settings);
