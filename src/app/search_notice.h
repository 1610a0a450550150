#pragma once

#include <string>

class CFlashUtilityApp;

// When flag S makes an interactive start search for the device, a port given on the command
// line goes unused: one line for standard error that says so and how to keep the port.
// Empty when no port is discarded.
std::string SearchDiscardsPortNotice(const CFlashUtilityApp& app);
