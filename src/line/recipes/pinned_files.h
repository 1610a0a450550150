#pragma once
// Which files of a pinned folder a run may open, and whether each is the approved one. A run
// reads the settings file and sends the algorithm and image files named in it, each with the
// three-character suffix the device asks for, so every such variant in the folder counts.

#include <functional>
#include <map>
#include <string>
#include <vector>

// The names a run starts from, as the settings give them.
struct PinnedSetup {
    std::string settingsFile;  // its plain name in the folder
    std::string algorithm;
    std::string image;
};

struct AskedFiles {
    std::vector<std::string> names;    // plain names in the folder, sorted
    std::vector<std::string> outside;  // setting values that name a path beyond the folder
};

// The files a run in a folder holding folderNames may open.
AskedFiles FilesDevicesMayAskFor(const PinnedSetup& setup,
                                 const std::vector<std::string>& folderNames);

// The SHA-256 of a file of the folder by its plain name; "" when it cannot be read.
using FolderHash = std::function<std::string(const std::string& name)>;

// Why no device may be woken, one text per file ("" findings: every file is approved):
// a file a run may open that differs from its approved hash or is not approved, an approved
// file that is missing, a setting naming a file outside the folder. Each names the file and
// both hashes; approver says who approved them ("the manifest m.txt (board-a version 3)").
std::vector<std::string> CompareWithApproved(const std::map<std::string, std::string>& approved,
                                             const AskedFiles& asked, const FolderHash& hashOf,
                                             const std::string& approver);
