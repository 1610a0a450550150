/*
 * Settles the port: the search replaces the command-line port only in interactive auto-search
 * starts, and an empty result goes to the selection.
 */
#include "ui/port_choice.h"

PortChoice ChoosePort(const std::string& commandLinePort, bool autoSearch, bool interactive,
                      const PortChoiceSteps& steps) {
    std::string port = commandLinePort;
    if (autoSearch && interactive) steps.search(port);
    if (!port.empty()) return {PortChoice::Outcome::Chosen, port};
    return steps.select();
}
