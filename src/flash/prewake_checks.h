#pragma once
// What is wrong with the set-up, found before the device is woken: each text is a warning
// for a person and changes nothing about the run that follows.

#include <string>
#include <vector>

class IFlashApp;

// Warnings, in this order: the settings file was not found; no algorithm or image file that
// the device could ask for exists; the block size cannot cut an image, or an image the device
// could ask for needs more blocks than a parameter block describes. Empty when all is well.
std::vector<std::string> PrewakeWarnings(const IFlashApp& app);
