#pragma once
// What a station watches: names in folders ("/dev/serial/by-path/*"), and which adapters it
// takes ("0403:6001").

#include <optional>
#include <string>
#include <vector>

#include "line/attempts/port_slot.h"

constexpr const char* kDefaultWatchPattern = "/dev/serial/by-path/*";

struct WatchPattern {
    std::string folder;  // absolute, without wildcards
    std::string name;    // a shell pattern for the names in it
};

// nullopt with an error for a person when the folder part holds a wildcard.
std::optional<WatchPattern> ParseWatchPattern(const std::string& text, std::string* error);

// The names that match a pattern and lead to something that is there, each once, sorted.
std::vector<std::string> MatchingPaths(const std::vector<WatchPattern>& patterns);

struct AdapterMatch {
    std::string vendorId;  // four hexadecimal digits, lower case
    std::string productId;
};

// "VID:PID" in hexadecimal; nullopt when it is not that.
std::optional<AdapterMatch> ParseAdapterMatch(const std::string& text);

// Whether an adapter is one of those; every device is when there are none. A device with no
// USB identity matches none.
bool AdapterMatches(const UsbIdentity& usb, const std::vector<AdapterMatch>& matches);
