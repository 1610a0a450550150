#pragma once
// The launcher with the station window: the window on this thread with Qt's event loop, the
// launcher's loop on a thread of its own, so that the window never waits for a child and a
// child never waits for the window. Create it after the launcher's signal watch, so that
// Qt's own threads leave the stop signals to it.

#include <QApplication>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "line/system/signal_watch.h"
#include "line/system/unique_fd.h"
#include "line/views/line_view.h"
#include "line/window/station_window.h"

class CUiStallProbe;
class QSocketNotifier;

class CStationWindowApp {
  public:
    CStationWindowApp(int& argc, char** argv, CSignalWatch& signals);
    ~CStationWindowApp();
    CStationWindowApp(const CStationWindowApp&) = delete;
    CStationWindowApp& operator=(const CStationWindowApp&) = delete;

    // The launcher's view drawn in the window; endless for a station.
    std::unique_ptr<ILineView> MakeView(const std::vector<PortSlot>& slots,
                                        const std::string& station, bool endless);
    // Shows the window and runs `run` beside it; returns what `run` returned (stopped). A
    // stopped launcher closes the window; after a list of ports that all ended, the window
    // stays until it is closed or a stop signal comes.
    bool Exec(const std::function<bool()>& run);

    CStationWindow& Window() { return m_window; }
    // Where the scans typed into the window arrive as lines, for the launcher's loop.
    int ScanFd() const { return m_scanRead.Get(); }

  private:
    void RunsEnded(bool stopped);

    CSignalWatch& m_signals;
    ILineView* m_view = nullptr;  // the view made here, owned by the launcher
    QApplication m_app;
    CStationWindow m_window;
    std::unique_ptr<QSocketNotifier> m_signalNotifier;
    CUniqueFd m_scanRead;
    CUniqueFd m_scanWrite;
};
