#pragma once
// The output folder of one launch: a folder per port with each attempt's log, events and
// standard error, and the summary beside them. Nothing in it is ever overwritten.

#include <optional>
#include <string>

#include "line/attempts/port_slot.h"
#include "line/system/unique_fd.h"
#include "line/system/utc_time.h"

class COutputFolder {
  public:
    // requested: a folder that is new or empty (made when missing, with its parents);
    // empty: a new folder "line-<local date>-<time>" in the current directory.
    static std::optional<COutputFolder> Make(const std::string& requested,
                                             WallClock::time_point now, std::string* error);

    const std::string& Path() const { return m_path; }  // absolute
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    // Names the attempt's files in the port's folder, made when missing.
    std::string NameAttemptFiles(const PortSlot& slot, int attempt, AttemptFiles* files) const;

  private:
    explicit COutputFolder(std::string path) : m_path(std::move(path)) {}
    std::string m_path;
};

// The folder of a port whose slot has this file-safe name: the name, unless it is one of the
// folder's own files.
std::string PortFolderName(const std::string& folderName);
// A new file for the launcher's records (never one that is there, never through a link).
CUniqueFd CreateRecordFile(const std::string& path, std::string* error);
// Writes text to a new file beside path and renames it into place, so that a reader sees
// the old file or the whole new one.
bool ReplaceFile(const std::string& path, const std::string& text, std::string* error);
