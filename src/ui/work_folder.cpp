#include "ui/work_folder.h"

#include <algorithm>

#include "flash/flash_app.h"
#include "flash/prewake_checks.h"

bool NothingToFlashHere(const IFlashApp& app) {
    if (!app.Settings().FileMissing()) return false;
    // Without a settings file the block size is the built-in one, which cuts any image: the
    // findings that stop every run are then the missing algorithm and the missing image.
    const std::vector<PrewakeFinding> findings = PrewakeFindings(app);
    return std::count_if(findings.begin(), findings.end(),
                         [](const PrewakeFinding& finding) { return finding.stopsEveryRun; }) == 2;
}
