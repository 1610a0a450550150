/*
 * Turns the launcher's slot changes into frames for the station window. The launcher's thread
 * marks the view dirty through the ILineView calls and calls Refresh, which posts at most one
 * frame every 0.1 s, plus one whenever the whole second changes while a slot runs. Post puts each
 * frame in a shared mailbox and queues a single call on the window's thread, which takes the
 * newest frame and shows it.
 */
#include "line/window/window_view.h"

#include <QMetaObject>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

#include "line/window/station_window.h"

namespace {

constexpr double kLeastFrameSeconds = 0.1;

bool AnyRunning(const std::vector<PortSlot>& slots) {
    return std::any_of(slots.begin(), slots.end(),
                       [](const PortSlot& slot) { return IsRunning(slot.state); });
}

// At 12.3 this gives 700; on an exact second, 12.0, it gives 1000.
int MillisecondsToNextSecond(double now) {
    return static_cast<int>(std::ceil((std::floor(now) + 1 - now) * 1000));
}

}  // namespace

// The newest frame not yet shown: a window that falls behind skips frames, never queues them.
struct FrameMailbox {
    std::mutex lock;
    std::optional<StationFrame> frame;
};

CWindowView::CWindowView(CStationWindow& window, const std::vector<PortSlot>& slots,
                         std::string station, bool endless)
    : m_window(window),
      m_slots(slots),
      m_station(std::move(station)),
      m_endless(endless),
      m_mailbox(std::make_shared<FrameMailbox>()) {}

void CWindowView::SlotChanged(size_t, bool) { m_dirty = true; }

void CWindowView::LineHeld(const std::string& why) {
    m_held = why;
    m_dirty = true;
}

// Returns how long to wait before calling again, or -1 when nothing runs and nothing waits. Dirty
// at 5.05 after a post at 5.02 gives a wait of 0.07, so 70 ms.
int CWindowView::Refresh(double now) {
    const bool running = AnyRunning(m_slots);
    const bool clockMoved = running && std::floor(now) != std::floor(m_postedAt);
    if (!m_dirty && !clockMoved) return running ? MillisecondsToNextSecond(now) : -1;
    const double wait = m_postedAt + kLeastFrameSeconds - now;
    if (wait > 0) return static_cast<int>(std::ceil(wait * 1000));
    Post(now, false);
    return running ? MillisecondsToNextSecond(now) : -1;
}

// Posts at once, without the 0.1 s gap; an endless station's frame is never marked finished.
void CWindowView::Finish(double now) { Post(now, !m_endless); }

void CWindowView::ScansWaiting(const std::vector<std::string>& shown) {
    m_scans = shown;
    m_dirty = true;
}

void CWindowView::Post(double now, bool finished) {
    StationFrame frame = MakeFrame(m_station, m_slots, now);
    frame.finished = finished;
    frame.scans = m_scans;
    frame.held = m_held;
    m_postedAt = now;
    m_dirty = false;
    bool waiting = false;
    {
        const std::lock_guard<std::mutex> hold(m_mailbox->lock);
        waiting = m_mailbox->frame.has_value();
        m_mailbox->frame = std::move(frame);
    }
    // At most one queued call exists at a time; later posts only replace what the mailbox holds.
    if (waiting) return;  // the call already on its way shows this one
    CStationWindow* window = &m_window;
    QMetaObject::invokeMethod(
        window,
        [window, mailbox = m_mailbox] {
            std::optional<StationFrame> newest;
            {
                const std::lock_guard<std::mutex> hold(mailbox->lock);
                // Swapping empties the mailbox under the lock, so the next Post sees it empty and
                // queues a new call.
                newest.swap(mailbox->frame);
            }
            if (newest) window->Show(*newest);
        },
        Qt::QueuedConnection);
}
