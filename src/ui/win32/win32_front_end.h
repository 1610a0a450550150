#pragma once
// The Windows front end: the port choice (search notice, port selection dialog) and the
// main flash dialog, with native dialogs from the program's resources.

#include <string>

class CStopSignals;
class IFlashApp;

// The last stage of start-up on Windows; returns when the main dialog has closed, or at
// once when the person cancels the port choice.
void RunWin32FrontEnd(IFlashApp& app, const std::string& commandLinePort,
                      CStopSignals& stopSignals);
