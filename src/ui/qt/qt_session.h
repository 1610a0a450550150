#pragma once
// The port choice and the main window drawn with Qt widgets; needs a QApplication. Ends when
// the main window has closed and its run's worker has returned, or when no port was chosen.
// SIGINT, SIGTERM and SIGHUP close whatever is open and end a run as cancelled.

#include <string>

class CStopSignals;
class IFlashApp;

void RunQtSession(IFlashApp& app, const std::string& commandLinePort, CStopSignals& stopSignals);
