#include "ui/terminal/terminal_front_end.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "app/exit_code.h"
#include "app/flash_utility_app.h"
#include "flash/port_discovery.h"
#include "flash/ui_call_queue.h"
#include "platform/clock.h"
#include "platform/serial_device.h"
#include "platform/serial_ports.h"
#include "platform/shared_terminal.h"
#include "platform/stop_signals.h"
#include "platform/terminal_device.h"
#include "ui/flash_update_dlg.h"
#include "ui/port_choice.h"
#include "ui/port_select_dlg.h"
#include "ui/searching_dlg.h"
#include "ui/terminal/terminal_events.h"
#include "ui/terminal/terminal_flash_view.h"
#include "ui/terminal/terminal_main_loop.h"
#include "ui/terminal/terminal_port_select_view.h"
#include "ui/terminal/terminal_searching_view.h"

namespace {

constexpr const char* kNoTerminalForSelection =
    ": no port given and no terminal to choose one on; give the port on the command line "
    "(port=<device> or c=<n>)\n";
constexpr const char* kNoTerminalForDialogs =
    ": an interactive run needs a terminal for its dialogs; run it on a terminal or add "
    "noninteractive\n";

void EndWithoutTerminal(CFlashUtilityApp& app, const char* why) {
    std::fputs((app.AppName() + why).c_str(), stderr);
    std::fflush(stderr);
    app.SetExitCode(EXIT_NO_TERMINAL, 0);
}

void SearchForDevice(CFlashUtilityApp& app, CTerminalDevice& terminal, std::string& port) {
    CTerminalSearchingView view(terminal);
    CSearchingDlg notice(view);
    FindDevicePort(port, app.Settings(), CreateSerialDevice, &notice, SystemClock());
}

PortChoice SelectPort(CFlashUtilityApp& app, CTerminalDevice* terminal, CStopSignals& signals) {
    if (terminal == nullptr) return {PortChoice::Outcome::Unavailable, ""};
    terminal->EnterRawMode();
    CTerminalEvents events(terminal, signals, nullptr);
    CTerminalPortSelectView view(*terminal, events, app.Settings(), ListSerialPorts());
    CPortSelectDlg dialog;
    const int result = dialog.DoModal(view);
    terminal->RestoreMode();
    if (result == kDialogCancel) return {PortChoice::Outcome::Cancelled, ""};
    return {PortChoice::Outcome::Chosen, dialog.PortName()};
}

void RunMainDialog(CFlashUtilityApp& app, const std::string& port, CTerminalDevice* terminal,
                   CStopSignals& signals) {
    const bool interactive = app.IsInteractive();
    // A non-interactive run draws on standard error and needs no terminal at all.
    std::unique_ptr<CTerminalDevice> errorStream = CTerminalDevice::ForOutput(STDERR_FILENO);
    CTerminalDevice& screen = interactive ? *terminal : *errorStream;
    if (interactive) terminal->EnterRawMode();

    CUiCallQueue queue;
    CTerminalEvents events(interactive ? terminal : nullptr, signals, &queue);
    CTerminalFlashView view(screen, interactive ? &events : nullptr, interactive);
    // Redrawing in place among log lines on the same terminal would overwrite them.
    if (!interactive && OnSameTerminal(STDOUT_FILENO, STDERR_FILENO)) view.DrawPlainLines();
    CFlashUpdateDlg dialog(port, app, view, queue);
    RunTerminalMainDialog(dialog, view, events);
    if (interactive) terminal->RestoreMode();
}

}  // namespace

void RunTerminalFrontEnd(CFlashUtilityApp& app) {
    CStopSignals& signals = app.StopSignals();
    std::unique_ptr<CTerminalDevice> terminal = CTerminalDevice::OpenControlling();
    if (app.IsInteractive() && !terminal) return EndWithoutTerminal(app, kNoTerminalForDialogs);

    const PortChoiceSteps steps = {
        [&](std::string& port) { SearchForDevice(app, *terminal, port); },
        [&] { return SelectPort(app, terminal.get(), signals); },
    };
    const PortChoice choice =
        ChoosePort(app.CommandLine().GetPort(), app.AutoSearch(), app.IsInteractive(), steps);
    // A stop signal before any run ends the program as a cancelled one.
    if (signals.Arrived()) {
        app.SetExitCode(EXIT_CANCELLED, 0);
        return;
    }
    if (choice.outcome == PortChoice::Outcome::Unavailable) {
        return EndWithoutTerminal(app, kNoTerminalForSelection);
    }
    if (choice.outcome == PortChoice::Outcome::Cancelled) return;
    RunMainDialog(app, choice.port, terminal.get(), signals);
}
