#include "flash/prewake_checks.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "flash/flash_app.h"
#include "flash/parameter_block.h"
#include "flash/request_tag.h"
#include "flash/suffixed_name.h"
#include "platform/path_separators.h"
#include "platform/path_text.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kSuffixLength = 3;
constexpr const char* kUsualSuffix = "509";  // what "ALGRM:" sets
// Oversized images named one by one; the rest are counted in one more warning, so that a
// folder of a thousand of them does not bury the person (or fill a pipe nobody reads).
constexpr size_t kOversizedShown = 5;

// The regular files the run could open for name, whatever suffix the device sends. The suffix
// lies inside one path component, so only that component's directory is listed.
std::vector<std::string> PossibleFiles(const SuffixSplit& name) {
    const size_t lastSeparator = name.before.find_last_of(PathSeparators());
    const size_t componentStart = lastSeparator == std::string::npos ? 0 : lastSeparator + 1;
    const std::string directory = name.before.substr(0, componentStart);
    const std::string head = name.before.substr(componentStart);
    const size_t nextSeparator = name.after.find_first_of(PathSeparators());
    const std::string tail = name.after.substr(0, nextSeparator);
    const std::string below =
        nextSeparator == std::string::npos ? std::string() : name.after.substr(nextSeparator);

    std::vector<std::string> found;
    std::error_code error;
    fs::directory_iterator entries(directory.empty() ? fs::path(".") : PathFromText(directory),
                                   error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        std::string entry;
        try {
            entry = TextOfPath(entries->path().filename());
        } catch (const std::system_error&) {
            continue;  // a name that is no text is no name a setting gives
        }
        if (entry.size() != head.size() + kSuffixLength + tail.size() || !entry.starts_with(head) ||
            !entry.ends_with(tail)) {
            continue;
        }
        if (!IsPlainSuffix(entry.substr(head.size(), kSuffixLength))) continue;
        const std::string path = directory + entry + below;
        std::error_code statusError;
        if (fs::is_regular_file(PathFromText(path), statusError)) found.push_back(path);
    }
    std::sort(found.begin(), found.end());  // the listing's order is the file system's
    return found;
}

// Where a pattern is looked for, for a person: a relative one names the current directory.
std::string Located(const std::string& pattern) {
    if (PathFromText(pattern).is_absolute()) return pattern;
    std::error_code error;
    return pattern + " in " + TextOfPath(fs::current_path(error));
}

std::string NoFileText(const std::string& what, const std::string& name,
                       const std::string& howNamed) {
    return "No " + what + " file that the device could ask for exists: " + howNamed + " " + name +
           " (" + WithSuffix(name, kUsualSuffix) + " for \"ALGRM:\"), and no file matches " +
           Located(WithSuffix(name, "???")) + ".";
}

std::string OversizedText(const std::string& path, uintmax_t size, int32_t blockSize) {
    const uint32_t blocks = ImageBlockCount(size, static_cast<uint32_t>(blockSize));
    return "The image file " + path + " has " + std::to_string(size) + " bytes, " +
           std::to_string(blocks) + " blocks of " + std::to_string(blockSize) +
           "; a parameter block describes at most " + std::to_string(kMaxImageBlocks) +
           ", so it cannot be sent.";
}

std::string MoreOversizedText(size_t count) {
    return "... and " + std::to_string(count) +
           (count == 1 ? " more image file" : " more image files") + " over " +
           std::to_string(kMaxImageBlocks) + " blocks.";
}

}  // namespace

std::vector<PrewakeFinding> PrewakeFindings(const CProgramSettings& settings,
                                            const std::string& algorithmFile,
                                            const std::string& imageFile, int32_t blockSize) {
    std::vector<PrewakeFinding> findings;
    if (settings.FileMissing()) {
        findings.push_back({"The settings file " + settings.FilePath() +
                                " was not found; the built-in defaults are in use.",
                            false, "settings_missing"});
    }
    for (const CProgramSettings::Warning& warning : settings.Warnings()) {
        findings.push_back({warning.text, false, warning.code});
    }

    // The algorithm's name is read again at the request, so the file's value now is the one.
    const std::string algorithm = settings.ReadAlgorithmFileAgain(algorithmFile);
    if (PossibleFiles(SplitForSuffix(algorithm)).empty()) {
        findings.push_back(
            {NoFileText("algorithm", algorithm, "the device adds a three-character suffix to"),
             true, "no_algorithm_file"});
    }

    const std::string& image = imageFile;
    const std::vector<std::string> images = PossibleFiles(SplitForSuffix(image));
    if (images.empty()) {
        findings.push_back({NoFileText("image", image, "the algorithm's suffix is added to"), true,
                            "no_image_file"});
    }

    const std::string unusable = CheckImageLayout(0, blockSize);
    if (!unusable.empty()) {
        findings.push_back(
            {unusable + " No image can be sent with it.", true, "block_size_unusable"});
        return findings;
    }
    std::vector<PrewakeFinding> oversized;
    for (const std::string& path : images) {
        std::error_code error;
        const uintmax_t size = fs::file_size(PathFromText(path), error);
        if (!error && !CheckImageLayout(size, blockSize).empty()) {
            oversized.push_back({OversizedText(path, size, blockSize), false, "image_too_large"});
        }
    }
    // Another suffix's image may still fit; only when none does can no run succeed.
    const bool noneFits = !images.empty() && oversized.size() == images.size();
    if (oversized.size() > kOversizedShown) {
        const size_t more = oversized.size() - kOversizedShown;
        oversized.resize(kOversizedShown);
        oversized.push_back({MoreOversizedText(more), false, "image_too_large"});
    }
    for (PrewakeFinding& finding : oversized) {
        finding.stopsEveryRun = noneFits;
        findings.push_back(std::move(finding));
    }
    return findings;
}

std::vector<PrewakeFinding> PrewakeFindings(const IFlashApp& app) {
    return PrewakeFindings(app.Settings(), app.GetAlgorithmFile(), app.GetImageFile(),
                           app.GetBlockSize());
}

std::vector<std::string> PrewakeWarnings(const IFlashApp& app) {
    std::vector<std::string> texts;
    for (PrewakeFinding& finding : PrewakeFindings(app)) texts.push_back(std::move(finding.text));
    return texts;
}

bool NoRunCanSucceed(const std::vector<PrewakeFinding>& findings) {
    return std::any_of(findings.begin(), findings.end(),
                       [](const PrewakeFinding& finding) { return finding.stopsEveryRun; });
}
