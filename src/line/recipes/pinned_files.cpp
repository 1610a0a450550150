/*
 * Decides which folder files a run may open and compares them with the approved hashes.
 * FilesDevicesMayAskFor starts from the settings file and adds every folder entry that is a
 * suffixed variant of the algorithm or image setting; settings that name a path go to outside
 * instead. CompareWithApproved then hashes the union of those names and the approved ones and
 * reports each difference.
 */
#include "line/recipes/pinned_files.h"

#include <algorithm>
#include <set>

#include "flash/request_tag.h"
#include "flash/suffixed_name.h"
#include "line/recipes/plain_name.h"

namespace {

constexpr size_t kSuffixLength = 3;

bool IsVariant(const std::string& entry, const SuffixSplit& name) {
    // An entry matches when it is the split name with exactly three characters between its two
    // parts and those three pass IsPlainSuffix; the unsuffixed name itself has no such middle and
    // does not match.
    return entry.size() == name.before.size() + kSuffixLength + name.after.size() &&
           entry.starts_with(name.before) && entry.ends_with(name.after) &&
           IsPlainSuffix(entry.substr(name.before.size(), kSuffixLength));
}

}  // namespace

AskedFiles FilesDevicesMayAskFor(const PinnedSetup& setup,
                                 const std::vector<std::string>& folderNames) {
    // The set removes duplicates, such as an entry matched by both settings, and keeps the names
    // sorted.
    std::set<std::string> names{setup.settingsFile};
    AskedFiles asked;
    for (const std::string& setting : {setup.algorithm, setup.image}) {
        // Any suffix makes a name with the same folder part, so a plain setting stays plain.
        if (!PlainNameProblem(WithSuffix(setting, "509")).empty()) {
            asked.outside.push_back(setting);
            continue;
        }
        const SuffixSplit split = SplitForSuffix(setting);
        for (const std::string& entry : folderNames) {
            if (IsVariant(entry, split)) names.insert(entry);
        }
    }
    asked.names.assign(names.begin(), names.end());
    return asked;
}

std::vector<std::string> CompareWithApproved(const std::map<std::string, std::string>& approved,
                                             const AskedFiles& asked, const FolderHash& hashOf,
                                             const std::string& approver) {
    std::vector<std::string> findings;
    for (const std::string& setting : asked.outside) {
        findings.push_back("the settings name " + setting +
                           ", a file outside the pinned folder: only the folder's approved files "
                           "may be sent");
    }
    std::set<std::string> names(asked.names.begin(), asked.names.end());
    // Approved names are added so an approved file absent from the folder is still hashed, gets
    // "", and is reported as missing.
    for (const auto& entry : approved) names.insert(entry.first);
    for (const std::string& name : names) {
        const std::string actual = hashOf(name);
        const auto found = approved.find(name);
        const std::string has =
            actual.empty() ? name + " is missing or unreadable" : name + " has SHA-256 " + actual;
        // An approved file that no run would open is still checked, and only reported when its
        // hash differs.
        if (found == approved.end()) {
            findings.push_back(has + ", but " + approver +
                               " approves no such file, and a device may be sent it");
        } else if (actual != found->second) {
            findings.push_back(has + ", but " + approver + " approves SHA-256 " + found->second);
        }
    }
    return findings;
}
