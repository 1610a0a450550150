#pragma once
// The front end for a terminal, or for no display at all: chooses the port and runs the main
// dialog until it closes, drawing on the controlling terminal (standard error when unattended).

#include <string>

class CStopSignals;
class IFlashApp;

void RunTerminalFrontEnd(IFlashApp& app, const std::string& commandLinePort,
                         CStopSignals& stopSignals);
