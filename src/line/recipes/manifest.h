#pragma once
// A manifest pins a folder without a database: a name, a version, and the SHA-256 of every
// file a device may be sent, as sha256sum writes them:
//
//   # comments and blank lines are passed over
//   name: board-a
//   version: 3
//   9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08  orvaneflash.INI
//   ...                                                               *flash509.bin

#include <map>
#include <optional>
#include <string>

struct Manifest {
    std::string name;
    std::string version;
    std::map<std::string, std::string> sha256;  // plain file name -> lower-case hexadecimal
};

// The manifest in text; nothing, with why in *error (naming the line), when it is not one.
std::optional<Manifest> ParseManifest(const std::string& text, std::string* error);

// Whether text is a SHA-256 in hexadecimal (either case).
bool IsSha256Hex(const std::string& text);
