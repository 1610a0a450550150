// The program on Windows: the native dialogs, and an exit status the system keeps whole.
#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "app/flash_utility_app.h"
#include "platform/win32/wide_text.h"
#include "program_system.h"
#include "ui/front_end.h"
#include "ui/win32/win32_front_end.h"

namespace {

// Why the front end asked for (--ui= or ORVANE_UI) cannot be had here; empty for the dialog.
std::string WhyNotThisFrontEnd() {
    const char* asked = std::getenv("ORVANE_UI");
    std::string name = asked != nullptr ? asked : "";
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name.empty() || name == "window") return {};
    return "--ui=" + std::string(asked) +
           ": the Windows program has only its dialog (--ui=window); for a run without "
           "questions or boxes give noninteractive";
}

}  // namespace

void RunSystemFrontEnd(CFlashUtilityApp& app) {
    const std::string refused = WhyNotThisFrontEnd();
    if (!refused.empty()) {
        // Started from Explorer nobody reads standard error: a person sees a box.
        if (app.IsInteractive()) {
            MessageBoxW(nullptr, WideText(refused).c_str(), WideText(app.AppName()).c_str(),
                        MB_OK | MB_ICONERROR);
        }
        return EndBeforeAnyRun(app, refused);
    }
    RunWin32FrontEnd(app, app.CommandLine().GetPort(), app.StopSignals());
}

int ProcessExitStatus(int32_t exitCode) { return exitCode; }

std::string SystemFrontEndName() { return "window"; }
