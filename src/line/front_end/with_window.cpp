// The front ends of a build with Qt: the station window when asked for, standard output's
// view otherwise.
#include "line/front_end/front_end.h"
#include "line/window/station_window_app.h"

namespace {

// Forwards every call to one station window application, which is built from argc, argv and the
// signal watch.
class CWindowFrontEnd : public IFrontEnd {
  public:
    CWindowFrontEnd(int& argc, char** argv, CSignalWatch& signals)
        : m_window(argc, argv, signals) {}

    std::unique_ptr<ILineView> MakeView(const std::vector<PortSlot>& slots,
                                        const std::string& station, bool watch) override {
        return m_window.MakeView(slots, station, watch);
    }
    // The window's Exec drives the run, and what it returns is taken as whether the launch was
    // stopped.
    bool Run(const std::function<bool()>& runs) override { return m_window.Exec(runs); }
    int ScanFd() const override { return m_window.ScanFd(); }

  private:
    CStationWindowApp m_window;
};

}  // namespace

// This build can show either front end, so there is no problem to report.
std::string FrontEndProblem(bool /*window*/) { return ""; }

std::unique_ptr<IFrontEnd> MakeFrontEnd(bool window, int& argc, char** argv, CSignalWatch& signals,
                                        ViewKind kind, COutputQueue& output) {
    // Without a window, argc and argv are not touched.
    if (!window) return MakeOutputFrontEnd(kind, output);
    return std::make_unique<CWindowFrontEnd>(argc, argv, signals);
}
