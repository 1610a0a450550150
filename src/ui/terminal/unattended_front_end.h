#pragma once
// The front end that draws nothing, for unattended runs (ORVANE_UI=none): the run's
// progress is not shown anywhere; problems a person must read still go to standard error.
// It asks nothing, so it needs a port on the command line and the noninteractive option.

#include <string>

class CStopSignals;
class IFlashApp;

void RunUnattendedFrontEnd(IFlashApp& app, const std::string& commandLinePort,
                           CStopSignals& stopSignals);
