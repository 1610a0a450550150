#pragma once
// How start-up settles the port: from the command line; with the S flag in an interactive
// start the search replaces it; when it is still empty, the selection asks for one.

#include <functional>
#include <string>

struct PortChoice {
    enum class Outcome { Chosen, Cancelled, Unavailable };
    Outcome outcome;
    std::string port;
};

struct PortChoiceSteps {
    std::function<void(std::string& port)> search;  // empties port, fills it when found
    std::function<PortChoice()> select;             // the port selection dialog
};

PortChoice ChoosePort(const std::string& commandLinePort, bool autoSearch, bool interactive,
                      const PortChoiceSteps& steps);
