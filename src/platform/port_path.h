#pragma once
// The device path that opens a port name given on the command line or chosen by the person.

#include <string>

class CSettingsFile;

// POSIX: "COMn" is the settings key "COMn" when present, else /dev/ttyS(n-1); a name with
// '/' is used as it is; any other name is /dev/<name>.
// Windows: "\\.\" + the name ("COM10" -> "\\.\COM10"), which opens every port number;
// a name that already starts with "\\.\" is used as it is.
std::string ResolvePortPath(const std::string& portName, const CSettingsFile& settings);
