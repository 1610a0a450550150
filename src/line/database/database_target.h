#pragma once
// The shared results database of --database: a libpq connection string, read once into the
// settings a connection is made with, a form fit to show, and the name the journal keeps of
// which rows reached it. The string may carry a password, which nothing shows, logs or keeps.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct DatabaseTarget {
    // The connection's settings, the string's own and the launcher's defaults for what it
    // leaves out (bounded timeouts, the application's name).
    std::vector<std::string> keywords;
    std::vector<std::string> values;
    std::string shown;                 // key=value pairs without password or sslpassword
    std::string key;                   // host, port and database: the journal's name of the target
    std::vector<std::string> secrets;  // the values that Scrubbed hides
    std::chrono::milliseconds connectTimeout{5000};  // connect_timeout, the string's or ours
};

// Reads a connection string (key=value pairs or a postgresql:// URI) and checks the values
// that libpq would only refuse when connecting (sslmode=veryfy-full); on an error says why in
// words that do not repeat any part of the string. The server is told the station's name as
// the application's, unless the string names one.
std::optional<DatabaseTarget> ReadDatabaseTarget(const std::string& connection,
                                                 const std::string& station, std::string* error);

// Text from libpq or the server on one line, with each of the secrets replaced.
std::string Scrubbed(const std::string& text, const std::vector<std::string>& secrets);
