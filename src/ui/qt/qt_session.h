#pragma once
// The port choice and the main window drawn with Qt widgets; needs a QApplication. Ends when
// the main window has closed and its run's worker has returned, or when no port was chosen.
// SIGINT, SIGTERM and SIGHUP close whatever is open and end a run as cancelled.

#include <functional>
#include <string>

class CStopSignals;
class IFlashApp;

// readSettingsAgain, when given, lets an interactive session started where nothing of a run is
// move to the folder the person chooses (or chose last time) and read the settings there.
void RunQtSession(IFlashApp& app, const std::string& commandLinePort, CStopSignals& stopSignals,
                  const std::function<void()>& readSettingsAgain = {});
