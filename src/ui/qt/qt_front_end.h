#pragma once
// The desktop front end: the port choice and the main flash window as Qt widgets.

#include <functional>
#include <string>

class CStopSignals;
class IFlashApp;

// Runs the port choice and the main window in windows until they close. readSettingsAgain
// reads the settings file of the current folder into app, after the window moved there.
void RunQtFrontEnd(IFlashApp& app, const std::string& commandLinePort, CStopSignals& stopSignals,
                   const std::function<void()>& readSettingsAgain);

// True when a window can be opened here: a display is named (DISPLAY or WAYLAND_DISPLAY), or a
// Qt platform is chosen explicitly (QT_QPA_PLATFORM), and Qt starts on it. The trial start
// happens in a child process, because Qt ends a process that has no display to start on.
bool QtWindowCanOpen();
