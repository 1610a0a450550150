#pragma once
// What the station window shows, worked out without a toolkit: per slot a tile with its
// name, the USB serial number, its state as a word and a colour, the request and progress
// while it flashes, the time, and why it failed or waits; above them the counters.

#include <string>
#include <vector>

#include "line/attempts/device_counts.h"
#include "line/attempts/port_slot.h"

enum class TileTone { Waiting, Flashing, Passed, Failed, Stopped };

struct TileText {
    std::string slot;
    std::string serial;  // "" when the adapter has none
    std::string word;    // "waiting", "flashing", "passed", "failed", "stopping", "stopped"
    TileTone tone = TileTone::Waiting;
    std::string request;  // "BL003:  block 4 of 12" while flashing
    int percent = -1;     // the progress bar's value; -1: no bar
    std::string elapsed;  // "0:07"
    std::string why;      // a failure's why-line, or why the slot waits
    bool operator==(const TileText&) const = default;
};

struct StationFrame {
    std::string station;
    DeviceCounts counts;
    std::vector<TileText> tiles;
    bool finished = false;           // every run ended and none will come (a fixed list of ports)
    std::string held;                // what holds the whole line, such as a journal that fails
    std::vector<std::string> scans;  // the scans waiting for a board, as shown
};

TileText MakeTile(const PortSlot& slot, double now);
StationFrame MakeFrame(const std::string& station, const std::vector<PortSlot>& slots, double now);

// The tile's background and text colours, as "#rrggbb": a state told by colour from afar,
// and by its word for anyone who does not see the colour.
const char* ToneBackground(TileTone tone);
const char* ToneForeground(TileTone tone);
