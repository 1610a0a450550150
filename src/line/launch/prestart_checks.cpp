/*
 * Runs the program's pre-wake checks once in the launcher and decides whether any device may be
 * woken. CheckSetUp wraps the settings in CSettingsOnlyApp, so that PrewakeFindings reads them
 * through the same interface a run uses. PassChecks tells every finding, then tests --strict
 * before --force, so --force never overrides a --strict refusal. PinHolds compares the folder with
 * its approved files, and nothing overrides it.
 */
#include "line/launch/prestart_checks.h"

#include <algorithm>
#include <string_view>

#include "flash/flash_app.h"
#include "line/launch/launch_messages.h"

namespace {

// The checks ask for the run's settings through the application object; the launcher has
// no run, so nothing here records a code or writes a log.
class CSettingsOnlyApp : public IFlashApp, private IRunLog {
  public:
    // Only a reference is kept: in CheckSetUp the object is a temporary that lives for the
    // PrewakeFindings call alone.
    explicit CSettingsOnlyApp(const CProgramSettings& settings) : m_settings(settings) {}

    const std::string& GetAlgorithmFile() const override { return m_settings.AlgorithmFile(); }
    int32_t GetBaseAddress() const override { return m_settings.BaseAddress(); }
    int32_t GetBlockSize() const override { return m_settings.BlockSize(); }
    const std::string& GetImageFile() const override { return m_settings.ImageFile(); }
    // Fixed answers: errors are not shown, there is no search and no interaction, and the exit
    // code stays 0 whatever is set.
    bool ShowErrors() const override { return false; }
    bool AutoSearch() const override { return false; }
    int32_t GetExitCode() const override { return 0; }
    int32_t SetExitCode(int32_t, int32_t) override { return 0; }
    bool IsInteractive() const override { return false; }
    const CProgramSettings& Settings() const override { return m_settings; }
    // The log is the object itself through private IRunLog, whose writes drop their text.
    IRunLog& Log() override { return *this; }

  private:
    void WriteLine(std::string_view) override {}
    void Write(std::string_view) override {}

    const CProgramSettings& m_settings;
};

}  // namespace

std::vector<PrewakeFinding> CheckSetUp(const CProgramSettings& settings) {
    return PrewakeFindings(CSettingsOnlyApp(settings));
}

bool PassChecks(const CProgramSettings& settings, bool force, bool strict) {
    const std::vector<PrewakeFinding> findings = CheckSetUp(settings);
    // Every finding is told before any decision, so a refused start still lists all of its
    // reasons.
    for (const PrewakeFinding& finding : findings) Tell(finding.text);
    const bool settingsDoubtful = std::any_of(
        findings.begin(), findings.end(),
        [](const PrewakeFinding& finding) { return finding.code.starts_with("settings_"); });
    if (strict && settingsDoubtful) {
        Tell(
            "--strict: the settings file is not as the program reads it, so no device is "
            "woken; fix the above");
        return false;
    }
    // When some run could still succeed, the devices are woken whether or not --force was given.
    if (!NoRunCanSucceed(findings)) return true;
    if (force) {
        Tell("--force: waking the devices anyway");
        return true;
    }
    Tell(
        "no device could be flashed with what is there, so none is woken; fix the above, or "
        "give --force to wake them anyway");
    return false;
}

bool PinHolds(CFolderPin& pin, const CProgramSettings& settings) {
    const std::vector<std::string> findings = pin.Check(settings);
    // An empty list of differences means the folder holds exactly what was approved.
    if (findings.empty()) return true;
    Tell("the folder " + pin.Folder() + " does not hold the files " + pin.Approver() +
         " approves, so no device is woken:");
    for (const std::string& finding : findings) Tell("  " + finding);
    return false;
}
