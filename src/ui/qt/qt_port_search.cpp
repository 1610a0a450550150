#include "ui/qt/qt_port_search.h"

#include <QEventLoop>
#include <thread>

#include "flash/port_discovery.h"
#include "flash/ui_call_queue.h"
#include "platform/clock.h"
#include "platform/serial_device.h"
#include "ui/qt/qt_call_pump.h"
#include "ui/searching_dlg.h"

namespace {

// The notice's calls made on the helper thread, run on the interface thread.
class CQueuedSearchNotice : public IPortSearchNotice {
  public:
    CQueuedSearchNotice(IPortSearchNotice& target, CUiCallQueue& queue)
        : m_target(target), m_queue(queue) {}
    void ShowSearching() override {
        m_queue.Send([this] { m_target.ShowSearching(); });
    }
    void HideSearching() override {
        m_queue.Send([this] { m_target.HideSearching(); });
    }

  private:
    IPortSearchNotice& m_target;
    CUiCallQueue& m_queue;
};

}  // namespace

void SearchBesideEventLoop(std::string& port, const CProgramSettings& settings,
                           ISearchingView& view, const SearchStopped& stopped) {
    CUiCallQueue queue;
    CQtCallPump pump(queue);
    CSearchingDlg notice(view);
    CQueuedSearchNotice crossing(notice, queue);
    QEventLoop loop;
    std::thread helper([&] {
        FindDevicePort(port, settings, CreateSerialDevice, &crossing, SystemClock(), {}, stopped);
        // Served only by the loop below, so the loop is running when this quits it.
        queue.Send([&] { loop.quit(); });
    });
    loop.exec();
    helper.join();
}
