/*
 * Pins a folder to approved SHA-256 hashes and checks it. A pin comes either from a manifest file,
 * read whole and parsed by ParseManifest, or directly from an approved map. Check lists the
 * folder's regular files and asks pinned_files which of them a run with the given settings may
 * open. It then compares their hashes, taken through the pin's CFileHashes, with the approved
 * ones, and NotWokenText joins the findings into one line.
 */
#include "line/recipes/folder_pin.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "line/recipes/manifest.h"

namespace {

namespace fs = std::filesystem;

// 1 << 20 is 1,048,576 bytes; a larger manifest is refused before it is read into memory.
constexpr std::uintmax_t kMaxManifestBytes = 1 << 20;  // far more than any folder's list

std::vector<std::string> RegularFileNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    // A folder that cannot be opened or read further ends the list early without a report, and
    // entries whose type cannot be read are left out.
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        std::error_code typeError;
        if (entries->is_regular_file(typeError)) names.push_back(entries->path().filename());
    }
    return names;
}

}  // namespace

CFolderPin::CFolderPin(std::string folder, std::map<std::string, std::string> approved,
                       std::string name, std::string version, std::string approver)
    : m_folder(std::move(folder)),
      m_approved(std::move(approved)),
      m_approver(std::move(approver)),
      m_name(std::move(name)),
      m_version(std::move(version)) {}

std::unique_ptr<CFolderPin> CFolderPin::FromManifest(const std::string& manifestPath,
                                                     std::string folder, std::string* error) {
    std::error_code sizeError;
    // The size is taken before reading so an oversized file is never loaded; a failed stat and a
    // failed open give the same message.
    const std::uintmax_t size = fs::file_size(manifestPath, sizeError);
    std::ifstream file(manifestPath, std::ios::binary);
    if (sizeError || !file) {
        *error = "cannot read the manifest " + manifestPath;
        return nullptr;
    }
    if (size > kMaxManifestBytes) {
        *error = "the manifest " + manifestPath + " has " + std::to_string(size) +
                 " bytes, more than a manifest's " + std::to_string(kMaxManifestBytes);
        return nullptr;
    }
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    std::string why;
    const std::optional<Manifest> manifest = ParseManifest(text, &why);
    if (!manifest) {
        *error = "the manifest " + manifestPath + ": " + why;
        return nullptr;
    }
    // The approver text names the manifest path, name and version, e.g. "the manifest m.txt
    // (board-a version 3)", and appears in every finding.
    return std::make_unique<CFolderPin>(std::move(folder), manifest->sha256, manifest->name,
                                        manifest->version,
                                        "the manifest " + manifestPath + " (" + manifest->name +
                                            " version " + manifest->version + ")");
}

std::vector<std::string> CFolderPin::Check(const CProgramSettings& settings) {
    const AskedFiles asked =
        FilesDevicesMayAskFor(PinnedSetupOf(settings), RegularFileNames(m_folder));
    return CompareWithApproved(
        m_approved, asked,
        [this](const std::string& name) { return m_hashes.Sha256(m_folder + "/" + name); },
        m_approver);
}

PinnedSetup PinnedSetupOf(const CProgramSettings& settings) {
    // Only the settings file's own name is kept, since the approved map is keyed by plain names.
    return {fs::path(settings.FilePath()).filename().string(), settings.AlgorithmFile(),
            settings.ImageFile()};
}

std::string NotWokenText(const std::vector<std::string>& findings) {
    std::string text = "not woken: the files are not the approved ones: ";
    // Example: findings "a" and "b" give "not woken: the files are not the approved ones: a; b".
    for (size_t i = 0; i < findings.size(); ++i) text += (i == 0 ? "" : "; ") + findings[i];
    return text;
}
