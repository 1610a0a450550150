#pragma once
// summary.txt and summary.json: each port with its attempts, each attempt's exit status
// decoded into stage, detail and meaning, and its why-line.

#include <string>
#include <vector>

#include "line/attempts/port_slot.h"

struct LaunchFacts {
    std::string version;
    std::string station;
    std::string directory;  // where the runs ran: the settings and files
    std::string program;
    std::string startedUtc;
    std::string endedUtc;
    std::string folder;
    std::string journal;
    std::string database;  // the shared database and how forwarding to it went, if one was given
    int exitStatus = 0;
    bool stopped = false;
    std::string retryCommand;
    std::vector<std::string> problems;
    // What in the settings file looks mistaken, as the checks said before any wake-up.
    std::vector<std::string> settingsWarnings;
    std::string countsLine;  // a station's: its devices counted, not its slots
};

std::string SummaryText(const std::vector<PortSlot>& slots, const LaunchFacts& facts);
std::string SummaryJson(const std::vector<PortSlot>& slots, const LaunchFacts& facts);
// "4 ports: 2 flashed, 1 failed, 1 not started."
std::string CountsLine(const std::vector<PortSlot>& slots);
