/*
 * Builds the terminal's versions of the front end's views and hands them to RunFrontEnd.
 * CTerminalViews opens the controlling terminal once and lends it to the search notice, the port
 * selection and the main window. If it cannot be opened, WhyUnusable and WhyNoPortSelection report
 * it through the messages below. Port selection and the main window each own a CTerminalEvents and
 * keep the terminal in raw mode only while their Run lasts.
 */
#include "ui/terminal/terminal_front_end.h"

#include <unistd.h>

#include <memory>

#include "flash/flash_app.h"
#include "flash/port_discovery.h"
#include "platform/clock.h"
#include "platform/serial_device.h"
#include "platform/shared_terminal.h"
#include "platform/stop_signals.h"
#include "platform/terminal_device.h"
#include "ui/front_end.h"
#include "ui/searching_dlg.h"
#include "ui/terminal/terminal_events.h"
#include "ui/terminal/terminal_flash_view.h"
#include "ui/terminal/terminal_main_loop.h"
#include "ui/terminal/terminal_port_select_view.h"
#include "ui/terminal/terminal_searching_view.h"

namespace {

constexpr const char* kNoTerminalForSelection =
    "no port given and no terminal to choose one on; give the port on the command line "
    "(port=<device> or c=<n>)";
constexpr const char* kNoTerminalForDialogs =
    "an interactive run needs a terminal for its dialogs; run it on a terminal or add "
    "noninteractive";

// The selection on the terminal in raw mode, reading keys of its own.
class CTerminalPortSelection : public IPortSelectView {
  public:
    // m_events is declared before m_view, so it exists before the view keeps a reference to it. It
    // has no queue, so its Next never runs worker calls.
    CTerminalPortSelection(CTerminalDevice& terminal, CStopSignals& signals,
                           const CProgramSettings& settings)
        : m_terminal(terminal),
          m_events(&terminal, signals, nullptr),
          m_view(terminal, m_events, settings) {}

    // Raw mode covers only the selection; the terminal's previous mode is restored before the
    // result returns.
    int Run(CPortSelectDlg& dialog) override {
        m_terminal.EnterRawMode();
        const int result = m_view.Run(dialog);
        m_terminal.RestoreMode();
        return result;
    }

  private:
    CTerminalDevice& m_terminal;
    CTerminalEvents m_events;
    CTerminalPortSelectView m_view;
};

// The main window on the controlling terminal in raw mode, or on standard error without
// keys when the run is not interactive (it then needs no terminal at all).
class CTerminalMainWindow : public IMainWindow {
  public:
    // Without a terminal, m_events reads no keys but still serves the queue and signals. The view
    // then draws on standard error, gets no events, so boxes do not wait, and shows no key line.
    CTerminalMainWindow(CTerminalDevice* terminal, CStopSignals& signals, CUiCallQueue& queue)
        : m_errorStream(CTerminalDevice::ForOutput(STDERR_FILENO)),
          m_terminal(terminal),
          m_events(terminal, signals, &queue),
          m_view(terminal != nullptr ? *terminal : *m_errorStream,
                 terminal != nullptr ? &m_events : nullptr, terminal != nullptr) {
        // Redrawing in place among log lines on the same terminal would overwrite them.
        if (terminal == nullptr && OnSameTerminal(STDOUT_FILENO, STDERR_FILENO)) {
            m_view.DrawPlainLines();
        }
    }

    IFlashUpdateView& View() override { return m_view; }

    // Raw mode is entered only when there is a terminal to read keys from.
    void Run(CFlashUpdateDlg& dialog) override {
        if (m_terminal != nullptr) m_terminal->EnterRawMode();
        RunTerminalMainDialog(dialog, m_view, m_events);
        if (m_terminal != nullptr) m_terminal->RestoreMode();
    }

  private:
    // Created even with a terminal. It is declared first, so it exists before m_view may bind to
    // it.
    std::unique_ptr<CTerminalDevice> m_errorStream;
    CTerminalDevice* m_terminal;  // null: not interactive
    CTerminalEvents m_events;
    CTerminalFlashView m_view;
};

class CTerminalViews : public IFrontEndViews {
  public:
    CTerminalViews(IFlashApp& app, CStopSignals& stopSignals)
        : m_app(app), m_stopSignals(stopSignals), m_terminal(CTerminalDevice::OpenControlling()) {}

    std::string WhyUnusable() const override {
        // Only an interactive run needs the terminal; an unattended run draws on standard error.
        return m_app.IsInteractive() && !m_terminal ? kNoTerminalForDialogs : "";
    }

    void SearchForDevice(std::string& port) override {
        CTerminalSearchingView view(*m_terminal);
        CSearchingDlg notice(view);
        // The last argument reports whether a stop signal has arrived, for the search to check.
        FindDevicePort(port, m_app.Settings(), CreateSerialDevice, &notice, SystemClock(), {},
                       [this] { return m_stopSignals.Arrived(); });
    }

    std::string WhyNoPortSelection() const override {
        return m_terminal ? "" : kNoTerminalForSelection;
    }

    std::unique_ptr<IPortSelectView> PortSelectView(const CPortSelectDlg&) override {
        return std::make_unique<CTerminalPortSelection>(*m_terminal, m_stopSignals,
                                                        m_app.Settings());
    }

    std::unique_ptr<IMainWindow> MainWindow(CUiCallQueue& queue) override {
        // A non-interactive run gets no terminal even when one is open, so its window has no keys
        // and draws on standard error.
        return std::make_unique<CTerminalMainWindow>(
            m_app.IsInteractive() ? m_terminal.get() : nullptr, m_stopSignals, queue);
    }

  private:
    IFlashApp& m_app;
    CStopSignals& m_stopSignals;
    std::unique_ptr<CTerminalDevice> m_terminal;
};

}  // namespace

void RunTerminalFrontEnd(IFlashApp& app, const std::string& commandLinePort,
                         CStopSignals& stopSignals) {
    // The views, and the terminal they opened, live for the whole front-end run.
    CTerminalViews views(app, stopSignals);
    RunFrontEnd(app, commandLinePort, stopSignals, views);
}
