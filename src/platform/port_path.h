#pragma once
// What device a port name stands for on this system.

#include <functional>
#include <optional>
#include <string>

// The device configured for the key "COMn" ("COM1", "COM2", ...), when there is one.
using ComPortMapping = std::function<std::optional<std::string>(const std::string& key)>;

// "COMn" (any case, n from 1) -> the device comMapping gives for "COMn", else the system's
// n-th serial port; a name with '/' is used as it is; any other name is a device of that
// name.
std::string ResolvePortPath(const std::string& portName, const ComPortMapping& comMapping);
