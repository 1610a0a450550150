#pragma once
// The launcher's view in the station window. The launcher's loop calls it on its own thread;
// it works out each frame there and hands the newest to the window's thread, which only puts
// the texts in place: at most ten frames a second, and one a second for the clocks.

#include <memory>
#include <vector>

#include "line/views/line_view.h"
#include "line/views/station_tile.h"

class CStationWindow;
struct FrameMailbox;

class CWindowView : public ILineView {
  public:
    // endless: a station, whose runs never all end.
    CWindowView(CStationWindow& window, const std::vector<PortSlot>& slots, std::string station,
                bool endless);

    void SlotChanged(size_t index, bool stateChanged) override;
    void LineHeld(const std::string& why) override;
    int Refresh(double now) override;
    void Finish(double now) override;
    void ScansWaiting(const std::vector<std::string>& shown) override;

  private:
    void Post(double now, bool finished);

    CStationWindow& m_window;
    const std::vector<PortSlot>& m_slots;
    std::string m_station;
    std::string m_held;
    bool m_endless;
    std::shared_ptr<FrameMailbox> m_mailbox;
    double m_postedAt = -1;
    bool m_dirty = true;
    std::vector<std::string> m_scans;
};
