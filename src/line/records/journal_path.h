#pragma once
// Where a journal's file is: the path as the person gave it, made absolute with its folder's
// links resolved, so that SQLite, which refuses every link on a path it is told not to
// follow, opens it; only the file's own name must not be a link.

#include <optional>
#include <string>

// The path to give SQLite, or nullopt with why the path cannot be a journal.
std::optional<std::string> ResolveJournalPath(const std::string& path, std::string* error);

// A station's own journal, which every launch of the station shares unless --journal names
// another: $XDG_STATE_HOME/orvaneflash-line/STATION.sqlite, with ~/.local/state where
// XDG_STATE_HOME is unset or not absolute. STATION is the name with every byte but letters,
// digits, '.', '-' and '_' (and a leading '.') written as %XX, so that no two stations share
// one. make: its folders are made when missing, for the user alone.
std::optional<std::string> StationJournalPath(const std::string& station, bool make,
                                              std::string* error);
