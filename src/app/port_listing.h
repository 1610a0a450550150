#pragma once
// What "--list-ports" prints: the serial devices that are really there, and what COM1 to
// COM10 stand for with the settings in effect.

#include <string>

class CProgramSettings;

// root is put before every system path (see ListSerialPorts); tests point it at a tree.
std::string PortListingText(const CProgramSettings& settings, const std::string& root = "");
