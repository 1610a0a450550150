#pragma once
// The runs' folder when it is not the current directory (a recipe's, in the cache): the
// settings and the checks are read there as each run's --dir will find them.

#include <memory>
#include <optional>
#include <string>

#include "line/database/database_target.h"
#include "line/launch/line_options.h"
#include "line/recipes/folder_pin.h"

// The launcher works in folder until this goes; an empty folder leaves it where it is.
class CInFolder {
  public:
    explicit CInFolder(const std::string& folder);
    ~CInFolder();
    CInFolder(const CInFolder&) = delete;
    CInFolder& operator=(const CInFolder&) = delete;
    // Why the folder could not be entered; empty when it was (or none was given).
    const std::string& Problem() const { return m_problem; }

  private:
    int m_back = -1;
    std::string m_problem;
};

// The runs' folder and the approved files in it: the current directory pinned by
// --manifest, or --recipe's version in the cache. Nothing pinned (and no folder) without
// either; nothing, with why, when the one asked for cannot be used.
struct PinnedFolder {
    std::string folder;  // empty: the current directory
    std::unique_ptr<CFolderPin> pin;
};
// With database, --recipe's newest approved version (or the one pinned) is taken from there
// into the cache first; when it cannot be reached, the cache's newest is flashed, and said.
std::optional<PinnedFolder> ChoosePinnedFolder(const LineOptions& options,
                                               const DatabaseTarget* database, std::string* error);
