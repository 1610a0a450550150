#pragma once
// A folder pinned to approved hashes: every file a run there may open is checked against them
// before any device is woken, and again before each attempt.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "line/recipes/pinned_files.h"
#include "line/records/file_hashes.h"
#include "platform/program_settings.h"

class CFolderPin {
  public:
    // approved: plain name -> SHA-256; approver names them for a person.
    CFolderPin(std::string folder, std::map<std::string, std::string> approved, std::string name,
               std::string version, std::string approver);

    // The folder pinned by the manifest file at manifestPath; nothing, with why, when the
    // manifest cannot be read or is no manifest.
    static std::unique_ptr<CFolderPin> FromManifest(const std::string& manifestPath,
                                                    std::string folder, std::string* error);

    // What differs from the approved files now, for runs with these settings (read in the
    // folder); empty when every file a run may open is approved.
    std::vector<std::string> Check(const CProgramSettings& settings);

    const std::string& Folder() const { return m_folder; }
    const std::string& Approver() const { return m_approver; }
    const std::string& Name() const { return m_name; }
    const std::string& Version() const { return m_version; }

  private:
    std::string m_folder;
    std::map<std::string, std::string> m_approved;
    std::string m_approver;
    std::string m_name;
    std::string m_version;
    CFileHashes m_hashes;  // a file unchanged since the last check is not read again
};

// The settings' file names as a pinned folder's check takes them.
PinnedSetup PinnedSetupOf(const CProgramSettings& settings);

// One line for the journal and the views: why this attempt woke no device.
std::string NotWokenText(const std::vector<std::string>& findings);
