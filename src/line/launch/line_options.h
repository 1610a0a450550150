#pragma once
// The launcher's command line: the ports to flash and how.

#include <string>
#include <vector>

#include "line/devices/watch_patterns.h"

constexpr int kDefaultMaxJobs = 16;  // a line's usual hub; more only when asked for

struct LineOptions {
    std::vector<std::string> ports;  // with --watch: the patterns of the names watched
    bool watch = false;              // a station: flash the devices as they appear
    std::vector<AdapterMatch> matches;
    bool now = false;  // a station flashes the devices there at its start too
    int jobs = 0;      // 0: every port, at most kDefaultMaxJobs
    int retries = 0;
    std::string outDir;       // empty: a new dated folder in the current directory
    std::string journalPath;  // empty: the station's own journal, shared by its launches
    std::string station;      // empty: the host name
    std::string database;     // a libpq connection string: the line's shared results database
    std::string manifest;     // flash only the files of the current directory it approves
    std::string recipe;       // NAME or NAME@VERSION: flash that recipe from the cache
    std::string recipeCache;  // where recipes are kept; empty: DefaultRecipeCache()
    // The recipe commands, which flash nothing and need --database: publish a folder (--from,
    // default the current directory) with --note, list, show NAME[@VERSION], retire NAME@VERSION.
    std::string publishRecipe;
    std::string recipeFrom;
    std::string recipeNote;
    bool listRecipes = false;
    std::string showRecipe;
    std::string retireRecipe;
    std::vector<std::string> scans;  // where unit serials are scanned: "-" or a FIFO
    bool requireScan = false;        // a board without a scan waits for one
    int scanKeepSeconds = 60;        // a scan no board took is dropped after this
    bool json = false;
    bool force = false;
    bool strict = false;         // a settings file that looks mistaken wakes no device
    std::string program;         // empty: orvaneflash beside this program, else on PATH
    std::string exportFormat;    // "csv" or "json": print the journal and end
    std::string setupDatabase;   // a connection string: set the shared database's schema up
    bool checkDatabase = false;  // compare the journal with the shared database, and end
    bool help = false;
    bool version = false;
    bool window = false;  // --ui=window: the station window instead of standard output's view
};

struct ParsedLineOptions {
    LineOptions options;
    std::string error;  // for a person; empty when the command line is good
};

ParsedLineOptions ParseLineOptions(const std::vector<std::string>& args);

// How many children run at once.
int JobCount(const LineOptions& options);
