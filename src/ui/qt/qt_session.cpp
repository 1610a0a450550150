#include "ui/qt/qt_session.h"

#include <QApplication>
#include <QSocketNotifier>
#include <atomic>
#include <memory>

#include "flash/flash_app.h"
#include "platform/stop_signals.h"
#include "ui/flash_update_dlg.h"
#include "ui/front_end.h"
#include "ui/qt/qt_call_pump.h"
#include "ui/qt/qt_flash_window.h"
#include "ui/qt/qt_port_search.h"
#include "ui/qt/qt_port_select_view.h"
#include "ui/qt/qt_searching_view.h"
#include "ui/qt/qt_work_folder.h"

namespace {

// Every dialog still open is cancelled (the searching notice refuses, its search ends by
// itself), then the main window ends with its menus and boxes.
void CloseEverything(CQtFlashWindow* mainWindow) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog != nullptr && dialog != mainWindow && dialog->isVisible()) dialog->reject();
    }
    if (mainWindow != nullptr) mainWindow->EndNow();
}

// The main window, serving the queue's calls from the event loop; shown to the stop
// watch while it runs.
class CQtMainWindow : public IMainWindow {
  public:
    CQtMainWindow(CUiCallQueue& queue, bool interactive, CQtFlashWindow*& running,
                  const std::string& workFolder)
        : m_pump(queue), m_window(interactive), m_running(running) {
        m_window.SetWorkFolder(workFolder);
    }

    IFlashUpdateView& View() override { return m_window; }

    void Run(CFlashUpdateDlg& dialog) override {
        m_running = &m_window;
        m_window.Run(dialog);
        m_running = nullptr;
    }

  private:
    CQtCallPump m_pump;
    CQtFlashWindow m_window;
    CQtFlashWindow*& m_running;
};

// A stop signal closes whatever is open, from the port choice to the main window.
class CQtViews : public IFrontEndViews {
  public:
    CQtViews(const IFlashApp& app, CStopSignals& stopSignals, std::string workFolder)
        : m_app(app),
          m_workFolder(std::move(workFolder)),
          m_stopWatch(stopSignals.Fd(), QSocketNotifier::Read) {
        QObject::connect(&m_stopWatch, &QSocketNotifier::activated, [this, &stopSignals] {
            if (!stopSignals.Arrived()) return;
            m_stopped = true;
            m_stopWatch.setEnabled(false);
            CloseEverything(m_mainWindow);
        });
    }

    std::string WhyUnusable() const override { return {}; }

    void SearchForDevice(std::string& port) override {
        CQtSearchingView view;
        SearchBesideEventLoop(port, m_app.Settings(), view, [this] { return m_stopped.load(); });
    }

    std::string WhyNoPortSelection() const override { return {}; }

    std::unique_ptr<IPortSelectView> PortSelectView(const CPortSelectDlg& dialog) override {
        return std::make_unique<CQtPortSelectView>(m_app.Settings(), dialog.FoundDevices());
    }

    std::unique_ptr<IMainWindow> MainWindow(CUiCallQueue& queue) override {
        return std::make_unique<CQtMainWindow>(queue, m_app.IsInteractive(), m_mainWindow,
                                               m_workFolder);
    }

  private:
    const IFlashApp& m_app;
    std::string m_workFolder;  // chosen at the start, empty when the program stayed put
    QSocketNotifier m_stopWatch;
    CQtFlashWindow* m_mainWindow = nullptr;
    std::atomic<bool> m_stopped = false;  // read by the search's helper thread
};

}  // namespace

void RunQtSession(IFlashApp& app, const std::string& commandLinePort, CStopSignals& stopSignals,
                  const std::function<void()>& readSettingsAgain) {
    // A dialog would hold up an unattended run: it works where it was started.
    const bool mayMove = readSettingsAgain && app.IsInteractive();
    CQtViews views(app, stopSignals, mayMove ? MoveToWorkFolder(app, readSettingsAgain) : "");
    RunFrontEnd(app, commandLinePort, stopSignals, views);
}
