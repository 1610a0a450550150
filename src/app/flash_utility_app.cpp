#include "app/flash_utility_app.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "app/app_name.h"
#include "app/exit_code.h"
#include "app/usage_text.h"
#include "flash/printable_text.h"
#include "platform/debug_output.h"
#include "platform/instance_lock.h"
#include "platform/path_text.h"
#include "platform/std_streams.h"
#include "platform/system_error_text.h"

namespace {

constexpr int kStdoutExitPauseMs = 5000;
constexpr const char* kPlantedLockAdvice =
    "; only a regular file that every user may open can carry the lock: once no instance runs, "
    "its owner or an administrator can remove it";
// The first exit line's value: no message loop ran, so it has nothing else to report.
constexpr int kLoopExitValue = 0;

}  // namespace

CFlashUtilityApp::CFlashUtilityApp() : m_settings(AppNameFromPath("")) {}

int32_t CFlashUtilityApp::SetExitCode(int32_t stage, int32_t detail) {
    const int32_t code = ComposeExitCode(stage, detail);
    m_exitCode.store(code);
    return code;
}

void CFlashUtilityApp::ParseFlagLetters(const CCommandLineInfo& info) {
    if (info.GetShellCommand() != CCommandLineInfo::SHELL_FILE_OPEN) return;
    const std::string& first = info.GetFirstPlainParam();
    if (IsPortOption(first)) return;
    for (const char letter : first) {
        if (letter == 'D' || letter == 'd') m_showErrors = true;
        if (letter == 'S' || letter == 's') m_autoSearch = true;
    }
}

bool CFlashUtilityApp::InitInstance(int argc, const char* const* argv) {
    m_settings = CProgramSettings(AppNameFromPath(argc > 0 && argv[0] != nullptr ? argv[0] : ""));
    ParseCommandLine(argc, argv, m_cmdInfo);
    ParseFlagLetters(m_cmdInfo);
    // Read before the lock so that the event stream's first event can hold the values; what
    // the reading passed over is said only once the lock is passed, as it always was.
    m_settings = CProgramSettings::Read(m_settings.AppName());
    TellProgramStart();
    // The runtime's normal exit: nothing has been logged or locked yet.
    if (const std::optional<int> code = m_cmdInfo.EarlyExitCode()) {
        TellProgramEnd(*code);
        std::exit(*code);
    }
    AttachLog();
    if (!PassInstanceLock()) return false;
    SayHowSettingsWereRead();
    if (m_mainWindowRunner) m_mainWindowRunner(*this);
    return false;
}

IRunEvents& CFlashUtilityApp::Events() { return m_events ? *m_events : NoRunEvents(); }

void CFlashUtilityApp::UseEventStream(std::unique_ptr<CJsonEventStream> stream,
                                      std::vector<std::string> args, std::string frontEnd) {
    m_events = std::move(stream);
    m_eventArgs = std::move(args);
    m_frontEnd = std::move(frontEnd);
}

void CFlashUtilityApp::TellProgramStart() {
    if (!m_events) return;
    std::error_code error;
    const std::filesystem::path cwd = std::filesystem::current_path(error);
    std::string flags;
    if (m_showErrors) flags += 'D';
    if (m_autoSearch) flags += 'S';
    m_events->ProgramStarted({.version = ProgramVersion(),
                              .args = m_eventArgs,
                              .cwd = error ? "" : TextOfPath(cwd),
                              .settingsFile = m_settings.FilePath(),
                              .baudRate = m_settings.BaudRate(),
                              .blockSize = m_settings.BlockSize(),
                              .baseAddress = m_settings.BaseAddress(),
                              .algorithmFile = m_settings.AlgorithmFile(),
                              .imageFile = m_settings.ImageFile(),
                              .frontEnd = m_frontEnd,
                              .interactive = m_cmdInfo.IsInteractive(),
                              .flags = flags});
}

void CFlashUtilityApp::TellProgramEnd(int32_t exitCode) {
    if (m_events) m_events->ProgramEnded(exitCode);
}

void CFlashUtilityApp::AttachLog() {
    const bool useStdout = m_cmdInfo.UseStdout();
    RedirectStdStreams(useStdout);  // a failed attachment only loses the log
    if (!useStdout) return;
    m_log.WriteLine(m_cmdInfo.GetParamLine());
    m_log.WriteLine("I am here.");
    m_log.WriteLine("COMM:" + m_cmdInfo.GetPort());
    m_log.WriteLine("Console:" + std::to_string(static_cast<int>(useStdout)));
}

bool CFlashUtilityApp::PassInstanceLock() {
    const int error = TakeInstanceLock();
    if (m_cmdInfo.AllowMultipleInstances() || error == 0) return true;
    // The system's text brings its own line end.
    m_log.Write("Error Code: (" + std::to_string(error) + ") - " + SystemErrorText(error));
    ExplainInstanceLock(error);
    SetExitCode(EXIT_INSTANCE, 0);
    return false;
}

void CFlashUtilityApp::ExplainInstanceLock(int error) const {
    // The lock is shared by every user of the machine, so the holder may be anyone's.
    std::string text = AppName() + ": singleinstance: ";
    const std::string holders = error == kInstanceLockHeld ? InstanceLockHolders() : std::string();
    if (error != kInstanceLockHeld) {
        text += "the instance lock could not be taken";
        // The lock's place is open to every user: say what sits there and whose it is.
        const std::string planted = InstanceLockPathProblem();
        if (!planted.empty()) text += ": " + PrintableLine(planted) + kPlantedLockAdvice;
    } else if (holders.empty()) {
        text += "another program holds the instance lock";
    } else {
        text += "the instance lock is held by " + holders;
    }
    std::fputs((text + "\n").c_str(), stderr);
    std::fflush(stderr);
}

void CFlashUtilityApp::ReadSettings() {
    m_settings = CProgramSettings::Read(m_settings.AppName());
    SayHowSettingsWereRead();
}

void CFlashUtilityApp::SayHowSettingsWereRead() {
    DebugOutput(m_settings.FilePath());
    if (!m_settings.Ignored().empty()) {
        std::fputs((AppName() + ": settings file " + m_settings.FilePath() + ": " +
                    m_settings.Ignored() + "\n")
                       .c_str(),
                   stderr);
        std::fflush(stderr);
    }
}

int32_t CFlashUtilityApp::ExitInstance() {
    const int32_t exitCode = GetExitCode();
    if (m_cmdInfo.UseStdout()) {
        m_log.WriteLine("CWinApp Exit Code " + std::to_string(kLoopExitValue));
        m_log.WriteLine("Orvane Dev Exit Code " + std::to_string(exitCode));
        // A stop signal ends the pause (or skips it) rather than the process, so the status
        // stays the recorded code.
        m_stopSignals.WaitMilliseconds(kStdoutExitPauseMs);
    }
    return exitCode;
}
