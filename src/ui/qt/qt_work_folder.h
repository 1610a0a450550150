#pragma once
// The folder the window works in when it was started where nothing of a run is: the one
// chosen last time (kept in the user's configuration), or one the person chooses now.

#include <functional>
#include <string>

class IFlashApp;

// Moves the program to that folder and has the settings read there; returns the folder, or
// an empty string when it stays where it started (files are here, or the person cancelled).
std::string MoveToWorkFolder(const IFlashApp& app, const std::function<void()>& readSettingsAgain);
