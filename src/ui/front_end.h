#pragma once
// The last stage of start-up: settle the port (command line, search, selection), then run
// the main flash dialog until it closes.

#include <cstdint>
#include <functional>
#include <string>

class CFlashUtilityApp;

struct PortChoice {
    enum class Outcome { Chosen, Cancelled, Unavailable };
    Outcome outcome;
    std::string port;
};

struct PortChoiceSteps {
    std::function<void(std::string& port)> search;  // empties port, fills it when found
    std::function<PortChoice()> select;             // the port selection dialog
};

// The port from the command line; with the S flag in an interactive start the search
// replaces it; when it is still empty, the selection asks for one.
PortChoice ChoosePort(const std::string& commandLinePort, bool autoSearch, bool interactive,
                      const PortChoiceSteps& steps);

// Chooses the port and runs the main dialog on the terminal.
void RunPortChoiceAndMainWindow(CFlashUtilityApp& app);

// Makes RunPortChoiceAndMainWindow the application's last stage of start-up.
void InstallFrontEnd(CFlashUtilityApp& app);
