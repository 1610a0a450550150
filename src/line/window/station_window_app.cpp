#include "line/window/station_window_app.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <thread>

#include "line/system/utc_time.h"
#include "line/window/window_view.h"
#include "ui/qt/ui_stall_probe.h"

CStationWindowApp::CStationWindowApp(int& argc, char** argv, CSignalWatch& signals)
    : m_signals(signals),
      m_app(argc, argv),
      // Closing the window is Ctrl-C: the launcher's loop stops the runs and records them;
      // or SIGUSR1, after which it starts no new run and ends once the running ones did.
      m_window([] { kill(getpid(), SIGTERM); }, [] { kill(getpid(), SIGUSR1); }) {
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_scanRead = CUniqueFd(ends[0]);
        m_scanWrite = CUniqueFd(ends[1]);
    }
    // A scan is one short line: it goes whole into the pipe, or is lost when the launcher's
    // loop has left a pipe's worth unread.
    m_window.OnScanned([fd = m_scanWrite.Get()](const std::string& scan) {
        const std::string line = scan + "\n";
        if (fd >= 0 && write(fd, line.data(), line.size()) < 0) return;
    });
}

CStationWindowApp::~CStationWindowApp() = default;

std::unique_ptr<ILineView> CStationWindowApp::MakeView(const std::vector<PortSlot>& slots,
                                                       const std::string& station, bool endless) {
    auto view = std::make_unique<CWindowView>(m_window, slots, station, endless);
    m_view = view.get();
    return view;
}

bool CStationWindowApp::Exec(const std::function<bool()>& run) {
    m_window.OpenOn(m_window.screen());
    // The tiles there from the start are made and laid out before any run begins.
    if (m_view != nullptr) m_view->Refresh(MonotonicSeconds());
    QApplication::processEvents();
    // Measured from here: the runs' time, not the window's start-up.
    const std::unique_ptr<CUiStallProbe> probe = CUiStallProbe::FromEnvironment();
    bool stopped = false;
    std::thread launcher([&] {
        stopped = run();
        QMetaObject::invokeMethod(
            &m_window, [this, ended = stopped] { RunsEnded(ended); }, Qt::QueuedConnection);
    });
    QApplication::exec();
    launcher.join();
    return stopped;
}

void CStationWindowApp::RunsEnded(bool stopped) {
    m_window.RunsEnded();
    if (stopped || m_window.Finishing()) {
        QApplication::quit();
        return;
    }
    // Nobody else reads the stop signals now.
    m_signalNotifier =
        std::make_unique<QSocketNotifier>(m_signals.Fd(), QSocketNotifier::Read, &m_window);
    QObject::connect(m_signalNotifier.get(), &QSocketNotifier::activated, &m_window, [this] {
        for (int signal : m_signals.Take()) {
            if (signal == SIGINT || signal == SIGTERM || signal == SIGHUP) QApplication::quit();
        }
    });
}
